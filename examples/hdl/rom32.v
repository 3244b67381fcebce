// kestro_rom32: a 32-bit wide ROM holding kestro's rom.dat.
//
// rom.dat is the program's whole 64 KiB address space as 16384 lines of
// eight hex digits. Line w holds the bytes at addresses 4w, 4w+1, 4w+2 and
// 4w+3, the lowest address first (leftmost). $readmemh reads the file as it
// is: line w becomes mem[w].
//
// LITTLE_ENDIAN = 0 puts the word out as the file has it, the byte at 4w in
// data[31:24]: what a big-endian CPU expects. LITTLE_ENDIAN = 1 swaps the
// bytes, the byte at 4w in data[7:0]: what a little-endian CPU expects.
//
// ADDR_BITS is log2 of the words: 14 holds all of rom.dat. A smaller ROM
// takes the first 2**ADDR_BITS lines of rom.dat as its file (head -n 1024
// for 10, a 4 KB ROM): Verilator stops at a file longer than the memory.
//
// The read is clocked (data follows addr one clock later), the form FPGA
// tools map onto block RAM.
//
// The module name has a prefix that keeps it apart from the names of the
// design it is copied into, and the file keeps its short name: the one
// waiver of verilator -Wall, for the name mismatch.
/* verilator lint_off DECLFILENAME */
module kestro_rom32 #(
    /* verilator lint_on DECLFILENAME */
    parameter INIT_FILE = "rom.dat",
    parameter LITTLE_ENDIAN = 0,
    parameter ADDR_BITS = 14
) (
    input  wire                 clk,
    input  wire [ADDR_BITS-1:0] addr,  // word address: the byte address >> 2
    output reg  [31:0]          data
);
  (* rom_style = "block" *) reg [31:0] mem[0:(1<<ADDR_BITS)-1];
  initial $readmemh(INIT_FILE, mem);

  wire [31:0] word = mem[addr];
  always @(posedge clk)
    data <= LITTLE_ENDIAN != 0 ? {word[7:0], word[15:8], word[23:16], word[31:24]} : word;
endmodule
