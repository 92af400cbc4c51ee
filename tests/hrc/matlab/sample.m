% Plot a sine wave
function plot_sine(freq)
  %{
  a block comment
  %}
  t = linspace(0, 1, 1000);
  y = sin(2*pi*freq*t)';   % transpose, not a string
  name = 'sine';
  title("A " + name);
  if isempty(y), error('no data'); end
  plot(t, y, 'LineWidth', 1.5);
end
