-- A counter
library ieee;
use ieee.std_logic_1164.all;
entity counter is
  port (clk : in std_logic; q : out unsigned(7 downto 0));
end entity;
architecture rtl of counter is
  signal n : unsigned(7 downto 0) := X"00";
begin
  process (clk) begin
    if rising_edge(clk) then n <= n + 1; end if;
  end process;
  q <= n; -- out
end architecture;
