defmodule Inventory.Stock do
  @moduledoc """
  Keeps the stock of a shop, one #{__MODULE__} process per shop.
  """
  use GenServer
  require Logger

  @default_limit 1_000
  @mask 0xFF
  @ratio 2.5e-1

  defstruct items: %{}, limit: @default_limit, owner: nil

  # Client API

  @doc "Starts the stock with the given `opts`."
  def start_link(opts \\ []) do
    GenServer.start_link(__MODULE__, opts, name: Keyword.get(opts, :name, __MODULE__))
  end

  def add(pid, item, count) when is_binary(item) and count > 0 do
    GenServer.call(pid, {:add, item, count})
  end

  def report(pid), do: GenServer.call(pid, :report)

  # Server callbacks

  @impl true
  def init(opts) do
    {:ok, %__MODULE__{limit: Keyword.get(opts, :limit, @default_limit), owner: self()}}
  end

  @impl true
  def handle_call({:add, item, count}, _from, %{items: items, limit: limit} = state) do
    total = Map.get(items, item, 0) + count

    cond do
      total > limit ->
        Logger.warning("limit of #{limit} reached for #{inspect(item)}")
        {:reply, {:error, :limit}, state}

      true ->
        {:reply, :ok, %{state | items: Map.put(items, item, total)}}
    end
  end

  def handle_call(:report, _from, state) do
    lines =
      state.items
      |> Enum.sort_by(fn {_item, n} -> -n end)
      |> Enum.map(&format_line/1)

    {:reply, Enum.join(lines, "\n"), state}
  end

  defp format_line({item, n}), do: ~s(#{item}: #{n}) <> <<?\s>>

  defp valid?(name), do: name =~ ~r/^[a-z][a-z0-9_]*$/i and byte_size(name) < @mask

  defp tags, do: ~w[fresh frozen dried]a ++ [:"quoted atom", 'charlist', 0b101, 0o17, @ratio]
end
