// A counter
`timescale 1ns/1ps
module counter #(parameter WIDTH = 8) (
    input  logic clk, rst,
    output logic [WIDTH-1:0] q
);
  always_ff @(posedge clk) begin
    if (rst) q <= 8'h00;      /* reset */
    else     q <= q + 1'b1;
  end
  initial $display("width %d", WIDTH);
endmodule
