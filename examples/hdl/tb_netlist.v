// Self-checking testbench of a ROM netlist that check.sh had Yosys make
// (module rom: kestro_rom32 or kestro_rom_lanes mapped onto an FPGA's block
// RAM), run with simulation models of the family's cells. It reads every
// word of the ROM and compares it with image.mem, the program's bytes made
// by srec_cat (one byte a line), in the byte order the netlist was made
// with. NAME, which netlist it is, goes into its verdict.
module tb_netlist;
  parameter ADDR_BITS = 10;
  parameter LITTLE_ENDIAN = 0;
  parameter NAME = "rom";
  localparam WORDS = 1 << ADDR_BITS;

  reg clk = 0;
  reg [ADDR_BITS-1:0] addr = 0;
  wire [31:0] data;
  rom dut (.clk(clk), .addr(addr), .data(data));

  reg [7:0] image[0:65535];
  reg [31:0] want;
  integer errors = 0;
  integer w;

  initial begin
    $readmemh("image.mem", image);
    for (w = 0; w < WORDS; w = w + 1) begin
      addr = w[ADDR_BITS-1:0];
      #5 clk = 1;
      #5 clk = 0;
      if (LITTLE_ENDIAN != 0) want = {image[4*w+3], image[4*w+2], image[4*w+1], image[4*w]};
      else want = {image[4*w], image[4*w+1], image[4*w+2], image[4*w+3]};
      if (data !== want) begin
        errors = errors + 1;
        if (errors <= 10) $display("FAIL at word %0d: %h, want %h", w, data, want);
      end
    end
    if (errors != 0) $fatal(1, "tb_netlist %0s: %0d words wrong", NAME, errors);
    $display("tb_netlist %0s: PASS, %0d words", NAME, WORDS);
    $finish;
  end
endmodule
