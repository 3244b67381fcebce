// kestro_rom_lanes: a 32-bit ROM made of four 8-bit memories, one per byte
// lane, for flows that give each byte of the word a memory block of its own.
//
// kestro writes lane q (q = 0 to 3) as code<q>.hex: byte i of the lane is
// the program's byte at address 4i + q, in Intel HEX. $readmemh does not
// read Intel HEX, so convert each lane first with srec_cat (Debian package
// srecord), which writes a Verilog memory file of one byte per word:
//
//   srec_cat code0.hex -intel -o lane0.mem -vmem 8   (the same for 1, 2, 3)
//
// code4.hex to code7.hex are lanes 0 to 3 one word further on; a 32-bit
// ROM does not need them.
//
// ADDR_BITS is log2 of the bytes per lane, the ROM size / 4: 10 for kestro's
// -4 (4 KB ROM, 1024 bytes a lane), 11 for -8, 12 for -16, 13 for -32 and
// 14 for -64. LITTLE_ENDIAN, the clocked read and the one Verilator waiver
// are as in kestro_rom32.
/* verilator lint_off DECLFILENAME */
module kestro_rom_lanes #(
    /* verilator lint_on DECLFILENAME */
    parameter ADDR_BITS = 10,
    parameter LANE0 = "lane0.mem",
    parameter LANE1 = "lane1.mem",
    parameter LANE2 = "lane2.mem",
    parameter LANE3 = "lane3.mem",
    parameter LITTLE_ENDIAN = 0
) (
    input  wire                 clk,
    input  wire [ADDR_BITS-1:0] addr,  // word address: the byte address >> 2
    output reg  [31:0]          data
);
  localparam DEPTH = 1 << ADDR_BITS;
  (* rom_style = "block" *) reg [7:0] lane0[0:DEPTH-1];  // addresses 4i
  (* rom_style = "block" *) reg [7:0] lane1[0:DEPTH-1];  // addresses 4i + 1
  (* rom_style = "block" *) reg [7:0] lane2[0:DEPTH-1];  // addresses 4i + 2
  (* rom_style = "block" *) reg [7:0] lane3[0:DEPTH-1];  // addresses 4i + 3
  initial begin
    $readmemh(LANE0, lane0);
    $readmemh(LANE1, lane1);
    $readmemh(LANE2, lane2);
    $readmemh(LANE3, lane3);
  end

  always @(posedge clk)
    if (LITTLE_ENDIAN != 0) data <= {lane3[addr], lane2[addr], lane1[addr], lane0[addr]};
    else data <= {lane0[addr], lane1[addr], lane2[addr], lane3[addr]};
endmodule
