// Read-only simulation models of the block RAM cells that Yosys maps the
// ROM models onto for ECP5 (DP16KD), Nexus (PDPSC16K), Xilinx 7-series
// (RAMB18E1, RAMB36E1) and Gowin (SP, SPX9). The Yosys that check.sh runs
// ships these cells as black boxes or empty shells, so a netlist of them
// reads no word; these models decode each cell's init parameters as
// Yosys's mapping of the family writes them, so that tb_netlist reads every
// word of a netlist, with the rest of its cells (LUTs, flip-flops, muxes)
// from Yosys's own models. They cover what a ROM uses: one read port, its
// clock enable and reset, no output register; anything else (a write, a
// cascade, another chip select) stops the simulation.

// kestro_bram_read: the memory of one cell as 9-bit units, read WIDTH
// bits a word, clocked. A word of 9 bits
// or more is WIDTH / 9 units from unit a * WIDTH / 9; a narrower one is one
// of the 8 / WIDTH slots of the 8 low bits of unit a / (8 / WIDTH). The word
// address a is the address pins without the low bits the width leaves out.
// RAW holds the cell's init parameters joined, FORMAT says how:
//   0  rows of 18 bits, each in 20 (ECP5)
//   1  text "0x" and 80 hex digits a parameter, 32 units of 9 bits in 10
//      bits each (Nexus)
//   2  32768 bits of data, then 4096 bits, the ninth bit of each unit
//      (Xilinx RAMB36E1); 3: the same halved (RAMB18E1)
//   4  units of 9 bits (Gowin SPX9); 5: units of 8 bits (Gowin SP)
// The address has 15 bits for the RAMB36E1, 14 for the other cells.
module kestro_bram_read #(
    parameter FORMAT = 0,
    parameter [64*82*8-1:0] RAW = 0,
    parameter WIDTH = 9
) (
    input clk,
    input en,
    input rst,
    input [14:0] addr,
    output reg [35:0] q
);
  localparam SHIFT = WIDTH >= 36 ? 5 : WIDTH >= 18 ? 4 : WIDTH >= 9 ? 3 : WIDTH >= 4 ? 2 : WIDTH >= 2 ? 1 : 0;
  reg [8:0] units[0:4095];
  // RAW once in a variable: Icarus builds a parameter anew at each use.
  reg [64*82*8-1:0] raw;
  reg [319:0] row;
  reg [7:0] c;
  integer u, i;
  initial begin
    if (WIDTH != 1 && WIDTH != 2 && WIDTH != 4 && WIDTH != 9 && WIDTH != 18 && WIDTH != 36)
      $fatal(1, "kestro_bram_read %m: width %0d", WIDTH);
    for (u = 0; u < 4096; u = u + 1) units[u] = 0;
    raw = RAW;
    case (FORMAT)
      0: for (u = 0; u < 2048; u = u + 1) units[u] = raw[u/2*20+u%2*9+:9];
      1:
      for (u = 0; u < 64; u = u + 1) begin
        for (i = 0; i < 80; i = i + 1) begin
          c = raw[(u*82+i)*8+:8];
          row[i*4+:4] = c <= "9" ? c - "0" : c >= "a" ? c - "a" + 10 : c - "A" + 10;
        end
        for (i = 0; i < 32; i = i + 1) units[u*32+i] = row[i*10+:9];
      end
      2: for (u = 0; u < 4096; u = u + 1) units[u] = {raw[32768+u], raw[u*8+:8]};
      3: for (u = 0; u < 2048; u = u + 1) units[u] = {raw[16384+u], raw[u*8+:8]};
      4: for (u = 0; u < 2048; u = u + 1) units[u] = raw[u*9+:9];
      5: for (u = 0; u < 2048; u = u + 1) units[u] = {1'b0, raw[u*8+:8]};
      default: $fatal(1, "kestro_bram_read %m: format %0d", FORMAT);
    endcase
  end

  function [35:0] word(input integer a);
    integer k;
    begin
      word = 0;
      if (WIDTH >= 9)
        for (k = 0; k < WIDTH / 9; k = k + 1) word[k*9+:9] = units[a*(WIDTH/9)+k];
      else word = units[a/(8/WIDTH)] >> a % (8 / WIDTH) * WIDTH & (1 << WIDTH) - 1;
    end
  endfunction

  always @(posedge clk) if (en) q <= rst ? 36'b0 : word(addr >> SHIFT);
endmodule

module DP16KD (
    input DIA17, DIA16, DIA15, DIA14, DIA13, DIA12, DIA11, DIA10, DIA9, DIA8, DIA7, DIA6, DIA5, DIA4, DIA3, DIA2, DIA1, DIA0,
    input ADA13, ADA12, ADA11, ADA10, ADA9, ADA8, ADA7, ADA6, ADA5, ADA4, ADA3, ADA2, ADA1, ADA0,
    input CEA, OCEA, CLKA, WEA, RSTA, CSA2, CSA1, CSA0,
    output DOA17, DOA16, DOA15, DOA14, DOA13, DOA12, DOA11, DOA10, DOA9, DOA8, DOA7, DOA6, DOA5, DOA4, DOA3, DOA2, DOA1, DOA0,
    input DIB17, DIB16, DIB15, DIB14, DIB13, DIB12, DIB11, DIB10, DIB9, DIB8, DIB7, DIB6, DIB5, DIB4, DIB3, DIB2, DIB1, DIB0,
    input ADB13, ADB12, ADB11, ADB10, ADB9, ADB8, ADB7, ADB6, ADB5, ADB4, ADB3, ADB2, ADB1, ADB0,
    input CEB, OCEB, CLKB, WEB, RSTB, CSB2, CSB1, CSB0,
    output DOB17, DOB16, DOB15, DOB14, DOB13, DOB12, DOB11, DOB10, DOB9, DOB8, DOB7, DOB6, DOB5, DOB4, DOB3, DOB2, DOB1, DOB0
);
  parameter DATA_WIDTH_A = 18;
  parameter DATA_WIDTH_B = 18;
  parameter REGMODE_A = "NOREG";
  parameter REGMODE_B = "NOREG";
  parameter RESETMODE = "SYNC";
  parameter ASYNC_RESET_RELEASE = "SYNC";
  parameter CSDECODE_A = "0b000";
  parameter CSDECODE_B = "0b000";
  parameter WRITEMODE_A = "NORMAL";
  parameter WRITEMODE_B = "NORMAL";
  parameter CLKAMUX = "CLKA";
  parameter CLKBMUX = "CLKB";
  parameter GSR = "ENABLED";
  parameter INITVAL_00 = 320'h0;
  parameter INITVAL_01 = 320'h0;
  parameter INITVAL_02 = 320'h0;
  parameter INITVAL_03 = 320'h0;
  parameter INITVAL_04 = 320'h0;
  parameter INITVAL_05 = 320'h0;
  parameter INITVAL_06 = 320'h0;
  parameter INITVAL_07 = 320'h0;
  parameter INITVAL_08 = 320'h0;
  parameter INITVAL_09 = 320'h0;
  parameter INITVAL_0A = 320'h0;
  parameter INITVAL_0B = 320'h0;
  parameter INITVAL_0C = 320'h0;
  parameter INITVAL_0D = 320'h0;
  parameter INITVAL_0E = 320'h0;
  parameter INITVAL_0F = 320'h0;
  parameter INITVAL_10 = 320'h0;
  parameter INITVAL_11 = 320'h0;
  parameter INITVAL_12 = 320'h0;
  parameter INITVAL_13 = 320'h0;
  parameter INITVAL_14 = 320'h0;
  parameter INITVAL_15 = 320'h0;
  parameter INITVAL_16 = 320'h0;
  parameter INITVAL_17 = 320'h0;
  parameter INITVAL_18 = 320'h0;
  parameter INITVAL_19 = 320'h0;
  parameter INITVAL_1A = 320'h0;
  parameter INITVAL_1B = 320'h0;
  parameter INITVAL_1C = 320'h0;
  parameter INITVAL_1D = 320'h0;
  parameter INITVAL_1E = 320'h0;
  parameter INITVAL_1F = 320'h0;
  parameter INITVAL_20 = 320'h0;
  parameter INITVAL_21 = 320'h0;
  parameter INITVAL_22 = 320'h0;
  parameter INITVAL_23 = 320'h0;
  parameter INITVAL_24 = 320'h0;
  parameter INITVAL_25 = 320'h0;
  parameter INITVAL_26 = 320'h0;
  parameter INITVAL_27 = 320'h0;
  parameter INITVAL_28 = 320'h0;
  parameter INITVAL_29 = 320'h0;
  parameter INITVAL_2A = 320'h0;
  parameter INITVAL_2B = 320'h0;
  parameter INITVAL_2C = 320'h0;
  parameter INITVAL_2D = 320'h0;
  parameter INITVAL_2E = 320'h0;
  parameter INITVAL_2F = 320'h0;
  parameter INITVAL_30 = 320'h0;
  parameter INITVAL_31 = 320'h0;
  parameter INITVAL_32 = 320'h0;
  parameter INITVAL_33 = 320'h0;
  parameter INITVAL_34 = 320'h0;
  parameter INITVAL_35 = 320'h0;
  parameter INITVAL_36 = 320'h0;
  parameter INITVAL_37 = 320'h0;
  parameter INITVAL_38 = 320'h0;
  parameter INITVAL_39 = 320'h0;
  parameter INITVAL_3A = 320'h0;
  parameter INITVAL_3B = 320'h0;
  parameter INITVAL_3C = 320'h0;
  parameter INITVAL_3D = 320'h0;
  parameter INITVAL_3E = 320'h0;
  parameter INITVAL_3F = 320'h0;
  wire [35:0] q;
  kestro_bram_read #(
      .FORMAT(0),
      .WIDTH(DATA_WIDTH_A),
      .RAW({INITVAL_3F, INITVAL_3E, INITVAL_3D, INITVAL_3C, INITVAL_3B, INITVAL_3A, INITVAL_39,
      INITVAL_38, INITVAL_37, INITVAL_36, INITVAL_35, INITVAL_34, INITVAL_33, INITVAL_32,
      INITVAL_31, INITVAL_30, INITVAL_2F, INITVAL_2E, INITVAL_2D, INITVAL_2C, INITVAL_2B,
      INITVAL_2A, INITVAL_29, INITVAL_28, INITVAL_27, INITVAL_26, INITVAL_25, INITVAL_24,
      INITVAL_23, INITVAL_22, INITVAL_21, INITVAL_20, INITVAL_1F, INITVAL_1E, INITVAL_1D,
      INITVAL_1C, INITVAL_1B, INITVAL_1A, INITVAL_19, INITVAL_18, INITVAL_17, INITVAL_16,
      INITVAL_15, INITVAL_14, INITVAL_13, INITVAL_12, INITVAL_11, INITVAL_10, INITVAL_0F,
      INITVAL_0E, INITVAL_0D, INITVAL_0C, INITVAL_0B, INITVAL_0A, INITVAL_09, INITVAL_08,
      INITVAL_07, INITVAL_06, INITVAL_05, INITVAL_04, INITVAL_03, INITVAL_02, INITVAL_01,
      INITVAL_00})
  ) read (
      .clk(CLKA),
      .en(CEA),
      .rst(RSTA),
      .addr({1'b0, ADA13, ADA12, ADA11, ADA10, ADA9, ADA8, ADA7, ADA6, ADA5, ADA4, ADA3, ADA2, ADA1, ADA0}),
      .q(q)
  );
  assign {DOA17, DOA16, DOA15, DOA14, DOA13, DOA12, DOA11, DOA10, DOA9, DOA8, DOA7, DOA6, DOA5, DOA4, DOA3, DOA2, DOA1, DOA0} = q[17:0];
  assign {DOB17, DOB16, DOB15, DOB14, DOB13, DOB12, DOB11, DOB10, DOB9, DOB8, DOB7, DOB6, DOB5, DOB4, DOB3, DOB2, DOB1, DOB0} = 18'bx;
  always @(posedge CLKA)
    if (WEA !== 0 || WEB !== 0 || CEB !== 0 || {CSA2, CSA1, CSA0} !== 0 || CSDECODE_A != "0b000"
        || REGMODE_A != "NOREG" || CLKAMUX != "CLKA")
      $fatal(1, "DP16KD %m: not a ROM read by port A");
endmodule

module PDPSC16K (
    input [35:0] DI,
    input [13:0] ADW,
    input [13:0] ADR,
    input CLK, CER, CEW,
    input [2:0] CSW,
    input [2:0] CSR,
    input RST,
    output [35:0] DO,
    output ONEBITERR, TWOBITERR
);
  parameter DATA_WIDTH_W = "X36";
  parameter DATA_WIDTH_R = "X36";
  parameter OUTREG = "BYPASSED";
  parameter RESETMODE = "SYNC";
  parameter ASYNC_RST_RELEASE = "SYNC";
  parameter CSDECODE_W = "000";
  parameter CSDECODE_R = "000";
  parameter ECC = "DISABLED";
  parameter GSR = "ENABLED";
  parameter INITVAL_00 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_01 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_02 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_03 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_04 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_05 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_06 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_07 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_08 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_09 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_0A = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_0B = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_0C = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_0D = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_0E = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_0F = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_10 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_11 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_12 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_13 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_14 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_15 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_16 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_17 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_18 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_19 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_1A = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_1B = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_1C = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_1D = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_1E = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_1F = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_20 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_21 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_22 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_23 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_24 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_25 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_26 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_27 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_28 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_29 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_2A = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_2B = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_2C = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_2D = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_2E = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_2F = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_30 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_31 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_32 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_33 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_34 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_35 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_36 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_37 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_38 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_39 = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_3A = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_3B = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_3C = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_3D = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_3E = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  parameter INITVAL_3F = "0x00000000000000000000000000000000000000000000000000000000000000000000000000000000";
  localparam WIDTH = DATA_WIDTH_R == "X1" ? 1 : DATA_WIDTH_R == "X2" ? 2 : DATA_WIDTH_R == "X4" ? 4
      : DATA_WIDTH_R == "X9" ? 9 : DATA_WIDTH_R == "X18" ? 18 : DATA_WIDTH_R == "X36" ? 36 : 0;
  kestro_bram_read #(
      .FORMAT(1),
      .WIDTH(WIDTH),
      .RAW({INITVAL_3F, INITVAL_3E, INITVAL_3D, INITVAL_3C, INITVAL_3B, INITVAL_3A, INITVAL_39,
      INITVAL_38, INITVAL_37, INITVAL_36, INITVAL_35, INITVAL_34, INITVAL_33, INITVAL_32,
      INITVAL_31, INITVAL_30, INITVAL_2F, INITVAL_2E, INITVAL_2D, INITVAL_2C, INITVAL_2B,
      INITVAL_2A, INITVAL_29, INITVAL_28, INITVAL_27, INITVAL_26, INITVAL_25, INITVAL_24,
      INITVAL_23, INITVAL_22, INITVAL_21, INITVAL_20, INITVAL_1F, INITVAL_1E, INITVAL_1D,
      INITVAL_1C, INITVAL_1B, INITVAL_1A, INITVAL_19, INITVAL_18, INITVAL_17, INITVAL_16,
      INITVAL_15, INITVAL_14, INITVAL_13, INITVAL_12, INITVAL_11, INITVAL_10, INITVAL_0F,
      INITVAL_0E, INITVAL_0D, INITVAL_0C, INITVAL_0B, INITVAL_0A, INITVAL_09, INITVAL_08,
      INITVAL_07, INITVAL_06, INITVAL_05, INITVAL_04, INITVAL_03, INITVAL_02, INITVAL_01,
      INITVAL_00})
  ) read (
      .clk(CLK),
      .en(CER),
      .rst(RST),
      .addr({1'b0, ADR}),
      .q(DO)
  );
  assign ONEBITERR = 1'b0;
  assign TWOBITERR = 1'b0;
  always @(posedge CLK)
    if (CEW !== 0 || CSDECODE_R != "111" || CSR !== 3'b111 || OUTREG != "BYPASSED")
      $fatal(1, "PDPSC16K %m: not a ROM read by port R");
endmodule

module RAMB18E1 (
    input CLKARDCLK, CLKBWRCLK, ENARDEN, ENBWREN, REGCEAREGCE, REGCEB,
    input RSTRAMARSTRAM, RSTRAMB, RSTREGARSTREG, RSTREGB,
    input [13:0] ADDRARDADDR,
    input [13:0] ADDRBWRADDR,
    input [15:0] DIADI,
    input [15:0] DIBDI,
    input [1:0] DIPADIP,
    input [1:0] DIPBDIP,
    input [1:0] WEA,
    input [3:0] WEBWE,
    output [15:0] DOADO,
    output [15:0] DOBDO,
    output [1:0] DOPADOP,
    output [1:0] DOPBDOP
);
  parameter integer DOA_REG = 0;
  parameter integer DOB_REG = 0;
  parameter RAM_MODE = "TDP";
  parameter integer READ_WIDTH_A = 0;
  parameter integer READ_WIDTH_B = 0;
  parameter integer WRITE_WIDTH_A = 0;
  parameter integer WRITE_WIDTH_B = 0;
  parameter WRITE_MODE_A = "WRITE_FIRST";
  parameter WRITE_MODE_B = "WRITE_FIRST";
  parameter [71:0] SRVAL_A = 0;
  parameter [71:0] SRVAL_B = 0;
  parameter INITP_00 = 256'h0;
  parameter INITP_01 = 256'h0;
  parameter INITP_02 = 256'h0;
  parameter INITP_03 = 256'h0;
  parameter INITP_04 = 256'h0;
  parameter INITP_05 = 256'h0;
  parameter INITP_06 = 256'h0;
  parameter INITP_07 = 256'h0;
  parameter INIT_00 = 256'h0;
  parameter INIT_01 = 256'h0;
  parameter INIT_02 = 256'h0;
  parameter INIT_03 = 256'h0;
  parameter INIT_04 = 256'h0;
  parameter INIT_05 = 256'h0;
  parameter INIT_06 = 256'h0;
  parameter INIT_07 = 256'h0;
  parameter INIT_08 = 256'h0;
  parameter INIT_09 = 256'h0;
  parameter INIT_0A = 256'h0;
  parameter INIT_0B = 256'h0;
  parameter INIT_0C = 256'h0;
  parameter INIT_0D = 256'h0;
  parameter INIT_0E = 256'h0;
  parameter INIT_0F = 256'h0;
  parameter INIT_10 = 256'h0;
  parameter INIT_11 = 256'h0;
  parameter INIT_12 = 256'h0;
  parameter INIT_13 = 256'h0;
  parameter INIT_14 = 256'h0;
  parameter INIT_15 = 256'h0;
  parameter INIT_16 = 256'h0;
  parameter INIT_17 = 256'h0;
  parameter INIT_18 = 256'h0;
  parameter INIT_19 = 256'h0;
  parameter INIT_1A = 256'h0;
  parameter INIT_1B = 256'h0;
  parameter INIT_1C = 256'h0;
  parameter INIT_1D = 256'h0;
  parameter INIT_1E = 256'h0;
  parameter INIT_1F = 256'h0;
  parameter INIT_20 = 256'h0;
  parameter INIT_21 = 256'h0;
  parameter INIT_22 = 256'h0;
  parameter INIT_23 = 256'h0;
  parameter INIT_24 = 256'h0;
  parameter INIT_25 = 256'h0;
  parameter INIT_26 = 256'h0;
  parameter INIT_27 = 256'h0;
  parameter INIT_28 = 256'h0;
  parameter INIT_29 = 256'h0;
  parameter INIT_2A = 256'h0;
  parameter INIT_2B = 256'h0;
  parameter INIT_2C = 256'h0;
  parameter INIT_2D = 256'h0;
  parameter INIT_2E = 256'h0;
  parameter INIT_2F = 256'h0;
  parameter INIT_30 = 256'h0;
  parameter INIT_31 = 256'h0;
  parameter INIT_32 = 256'h0;
  parameter INIT_33 = 256'h0;
  parameter INIT_34 = 256'h0;
  parameter INIT_35 = 256'h0;
  parameter INIT_36 = 256'h0;
  parameter INIT_37 = 256'h0;
  parameter INIT_38 = 256'h0;
  parameter INIT_39 = 256'h0;
  parameter INIT_3A = 256'h0;
  parameter INIT_3B = 256'h0;
  parameter INIT_3C = 256'h0;
  parameter INIT_3D = 256'h0;
  parameter INIT_3E = 256'h0;
  parameter INIT_3F = 256'h0;
  wire [35:0] q;
  kestro_bram_read #(
      .FORMAT(3),
      .WIDTH(READ_WIDTH_A),
      .RAW({{INITP_07, INITP_06, INITP_05, INITP_04, INITP_03, INITP_02, INITP_01, INITP_00},
      {INIT_3F, INIT_3E, INIT_3D, INIT_3C, INIT_3B, INIT_3A, INIT_39, INIT_38, INIT_37, INIT_36,
      INIT_35, INIT_34, INIT_33, INIT_32, INIT_31, INIT_30, INIT_2F, INIT_2E, INIT_2D, INIT_2C,
      INIT_2B, INIT_2A, INIT_29, INIT_28, INIT_27, INIT_26, INIT_25, INIT_24, INIT_23, INIT_22,
      INIT_21, INIT_20, INIT_1F, INIT_1E, INIT_1D, INIT_1C, INIT_1B, INIT_1A, INIT_19, INIT_18,
      INIT_17, INIT_16, INIT_15, INIT_14, INIT_13, INIT_12, INIT_11, INIT_10, INIT_0F, INIT_0E,
      INIT_0D, INIT_0C, INIT_0B, INIT_0A, INIT_09, INIT_08, INIT_07, INIT_06, INIT_05, INIT_04,
      INIT_03, INIT_02, INIT_01, INIT_00}})
  ) read (
      .clk(CLKARDCLK),
      .en(ENARDEN),
      .rst(RSTRAMARSTRAM),
      .addr({1'b0, ADDRARDADDR}),
      .q(q)
  );
  // Each unit's eight data bits on DOADO, its ninth on DOPADOP.
  genvar k;
  generate
    if (READ_WIDTH_A < 9) begin : narrow
      assign DOADO = q[15:0];
      assign DOPADOP = 0;
    end else
      for (k = 0; k < 2; k = k + 1) begin : unit
        assign DOADO[k*8+:8] = q[k*9+:8];
        assign DOPADOP[k] = q[k*9+8];
      end
  endgenerate
  assign DOBDO = 16'bx;
  assign DOPBDOP = 2'bx;
  always @(posedge CLKARDCLK)
    if (WEA !== 0 || WEBWE !== 0 || ENBWREN !== 0 || RAM_MODE != "TDP" || DOA_REG != 0
        || RSTRAMARSTRAM !== 0)
      $fatal(1, "RAMB18E1 %m: not a ROM read by port A");
endmodule

module RAMB36E1 (
    input CLKARDCLK, CLKBWRCLK, ENARDEN, ENBWREN, REGCEAREGCE, REGCEB,
    input RSTRAMARSTRAM, RSTRAMB, RSTREGARSTREG, RSTREGB,
    input CASCADEINA, CASCADEINB, INJECTDBITERR, INJECTSBITERR,
    output CASCADEOUTA, CASCADEOUTB, SBITERR, DBITERR,
    output [7:0] ECCPARITY,
    output [8:0] RDADDRECC,
    input [15:0] ADDRARDADDR,
    input [15:0] ADDRBWRADDR,
    input [31:0] DIADI,
    input [31:0] DIBDI,
    input [3:0] DIPADIP,
    input [3:0] DIPBDIP,
    input [3:0] WEA,
    input [7:0] WEBWE,
    output [31:0] DOADO,
    output [31:0] DOBDO,
    output [3:0] DOPADOP,
    output [3:0] DOPBDOP
);
  parameter integer DOA_REG = 0;
  parameter integer DOB_REG = 0;
  parameter RAM_MODE = "TDP";
  parameter RAM_EXTENSION_A = "NONE";
  parameter RAM_EXTENSION_B = "NONE";
  parameter integer READ_WIDTH_A = 0;
  parameter integer READ_WIDTH_B = 0;
  parameter integer WRITE_WIDTH_A = 0;
  parameter integer WRITE_WIDTH_B = 0;
  parameter WRITE_MODE_A = "WRITE_FIRST";
  parameter WRITE_MODE_B = "WRITE_FIRST";
  parameter [71:0] SRVAL_A = 0;
  parameter [71:0] SRVAL_B = 0;
  parameter INITP_00 = 256'h0;
  parameter INITP_01 = 256'h0;
  parameter INITP_02 = 256'h0;
  parameter INITP_03 = 256'h0;
  parameter INITP_04 = 256'h0;
  parameter INITP_05 = 256'h0;
  parameter INITP_06 = 256'h0;
  parameter INITP_07 = 256'h0;
  parameter INITP_08 = 256'h0;
  parameter INITP_09 = 256'h0;
  parameter INITP_0A = 256'h0;
  parameter INITP_0B = 256'h0;
  parameter INITP_0C = 256'h0;
  parameter INITP_0D = 256'h0;
  parameter INITP_0E = 256'h0;
  parameter INITP_0F = 256'h0;
  parameter INIT_00 = 256'h0;
  parameter INIT_01 = 256'h0;
  parameter INIT_02 = 256'h0;
  parameter INIT_03 = 256'h0;
  parameter INIT_04 = 256'h0;
  parameter INIT_05 = 256'h0;
  parameter INIT_06 = 256'h0;
  parameter INIT_07 = 256'h0;
  parameter INIT_08 = 256'h0;
  parameter INIT_09 = 256'h0;
  parameter INIT_0A = 256'h0;
  parameter INIT_0B = 256'h0;
  parameter INIT_0C = 256'h0;
  parameter INIT_0D = 256'h0;
  parameter INIT_0E = 256'h0;
  parameter INIT_0F = 256'h0;
  parameter INIT_10 = 256'h0;
  parameter INIT_11 = 256'h0;
  parameter INIT_12 = 256'h0;
  parameter INIT_13 = 256'h0;
  parameter INIT_14 = 256'h0;
  parameter INIT_15 = 256'h0;
  parameter INIT_16 = 256'h0;
  parameter INIT_17 = 256'h0;
  parameter INIT_18 = 256'h0;
  parameter INIT_19 = 256'h0;
  parameter INIT_1A = 256'h0;
  parameter INIT_1B = 256'h0;
  parameter INIT_1C = 256'h0;
  parameter INIT_1D = 256'h0;
  parameter INIT_1E = 256'h0;
  parameter INIT_1F = 256'h0;
  parameter INIT_20 = 256'h0;
  parameter INIT_21 = 256'h0;
  parameter INIT_22 = 256'h0;
  parameter INIT_23 = 256'h0;
  parameter INIT_24 = 256'h0;
  parameter INIT_25 = 256'h0;
  parameter INIT_26 = 256'h0;
  parameter INIT_27 = 256'h0;
  parameter INIT_28 = 256'h0;
  parameter INIT_29 = 256'h0;
  parameter INIT_2A = 256'h0;
  parameter INIT_2B = 256'h0;
  parameter INIT_2C = 256'h0;
  parameter INIT_2D = 256'h0;
  parameter INIT_2E = 256'h0;
  parameter INIT_2F = 256'h0;
  parameter INIT_30 = 256'h0;
  parameter INIT_31 = 256'h0;
  parameter INIT_32 = 256'h0;
  parameter INIT_33 = 256'h0;
  parameter INIT_34 = 256'h0;
  parameter INIT_35 = 256'h0;
  parameter INIT_36 = 256'h0;
  parameter INIT_37 = 256'h0;
  parameter INIT_38 = 256'h0;
  parameter INIT_39 = 256'h0;
  parameter INIT_3A = 256'h0;
  parameter INIT_3B = 256'h0;
  parameter INIT_3C = 256'h0;
  parameter INIT_3D = 256'h0;
  parameter INIT_3E = 256'h0;
  parameter INIT_3F = 256'h0;
  parameter INIT_40 = 256'h0;
  parameter INIT_41 = 256'h0;
  parameter INIT_42 = 256'h0;
  parameter INIT_43 = 256'h0;
  parameter INIT_44 = 256'h0;
  parameter INIT_45 = 256'h0;
  parameter INIT_46 = 256'h0;
  parameter INIT_47 = 256'h0;
  parameter INIT_48 = 256'h0;
  parameter INIT_49 = 256'h0;
  parameter INIT_4A = 256'h0;
  parameter INIT_4B = 256'h0;
  parameter INIT_4C = 256'h0;
  parameter INIT_4D = 256'h0;
  parameter INIT_4E = 256'h0;
  parameter INIT_4F = 256'h0;
  parameter INIT_50 = 256'h0;
  parameter INIT_51 = 256'h0;
  parameter INIT_52 = 256'h0;
  parameter INIT_53 = 256'h0;
  parameter INIT_54 = 256'h0;
  parameter INIT_55 = 256'h0;
  parameter INIT_56 = 256'h0;
  parameter INIT_57 = 256'h0;
  parameter INIT_58 = 256'h0;
  parameter INIT_59 = 256'h0;
  parameter INIT_5A = 256'h0;
  parameter INIT_5B = 256'h0;
  parameter INIT_5C = 256'h0;
  parameter INIT_5D = 256'h0;
  parameter INIT_5E = 256'h0;
  parameter INIT_5F = 256'h0;
  parameter INIT_60 = 256'h0;
  parameter INIT_61 = 256'h0;
  parameter INIT_62 = 256'h0;
  parameter INIT_63 = 256'h0;
  parameter INIT_64 = 256'h0;
  parameter INIT_65 = 256'h0;
  parameter INIT_66 = 256'h0;
  parameter INIT_67 = 256'h0;
  parameter INIT_68 = 256'h0;
  parameter INIT_69 = 256'h0;
  parameter INIT_6A = 256'h0;
  parameter INIT_6B = 256'h0;
  parameter INIT_6C = 256'h0;
  parameter INIT_6D = 256'h0;
  parameter INIT_6E = 256'h0;
  parameter INIT_6F = 256'h0;
  parameter INIT_70 = 256'h0;
  parameter INIT_71 = 256'h0;
  parameter INIT_72 = 256'h0;
  parameter INIT_73 = 256'h0;
  parameter INIT_74 = 256'h0;
  parameter INIT_75 = 256'h0;
  parameter INIT_76 = 256'h0;
  parameter INIT_77 = 256'h0;
  parameter INIT_78 = 256'h0;
  parameter INIT_79 = 256'h0;
  parameter INIT_7A = 256'h0;
  parameter INIT_7B = 256'h0;
  parameter INIT_7C = 256'h0;
  parameter INIT_7D = 256'h0;
  parameter INIT_7E = 256'h0;
  parameter INIT_7F = 256'h0;
  wire [35:0] q;
  kestro_bram_read #(
      .FORMAT(2),
      .WIDTH(READ_WIDTH_A),
      .RAW({{INITP_0F, INITP_0E, INITP_0D, INITP_0C, INITP_0B, INITP_0A, INITP_09, INITP_08, INITP_07,
      INITP_06, INITP_05, INITP_04, INITP_03, INITP_02, INITP_01, INITP_00},
      {INIT_7F, INIT_7E, INIT_7D, INIT_7C, INIT_7B, INIT_7A, INIT_79, INIT_78, INIT_77, INIT_76,
      INIT_75, INIT_74, INIT_73, INIT_72, INIT_71, INIT_70, INIT_6F, INIT_6E, INIT_6D, INIT_6C,
      INIT_6B, INIT_6A, INIT_69, INIT_68, INIT_67, INIT_66, INIT_65, INIT_64, INIT_63, INIT_62,
      INIT_61, INIT_60, INIT_5F, INIT_5E, INIT_5D, INIT_5C, INIT_5B, INIT_5A, INIT_59, INIT_58,
      INIT_57, INIT_56, INIT_55, INIT_54, INIT_53, INIT_52, INIT_51, INIT_50, INIT_4F, INIT_4E,
      INIT_4D, INIT_4C, INIT_4B, INIT_4A, INIT_49, INIT_48, INIT_47, INIT_46, INIT_45, INIT_44,
      INIT_43, INIT_42, INIT_41, INIT_40, INIT_3F, INIT_3E, INIT_3D, INIT_3C, INIT_3B, INIT_3A,
      INIT_39, INIT_38, INIT_37, INIT_36, INIT_35, INIT_34, INIT_33, INIT_32, INIT_31, INIT_30,
      INIT_2F, INIT_2E, INIT_2D, INIT_2C, INIT_2B, INIT_2A, INIT_29, INIT_28, INIT_27, INIT_26,
      INIT_25, INIT_24, INIT_23, INIT_22, INIT_21, INIT_20, INIT_1F, INIT_1E, INIT_1D, INIT_1C,
      INIT_1B, INIT_1A, INIT_19, INIT_18, INIT_17, INIT_16, INIT_15, INIT_14, INIT_13, INIT_12,
      INIT_11, INIT_10, INIT_0F, INIT_0E, INIT_0D, INIT_0C, INIT_0B, INIT_0A, INIT_09, INIT_08,
      INIT_07, INIT_06, INIT_05, INIT_04, INIT_03, INIT_02, INIT_01, INIT_00}})
  ) read (
      .clk(CLKARDCLK),
      .en(ENARDEN),
      .rst(RSTRAMARSTRAM),
      .addr(ADDRARDADDR[14:0]),
      .q(q)
  );
  // Each unit's eight data bits on DOADO, its ninth on DOPADOP.
  genvar k;
  generate
    if (READ_WIDTH_A < 9) begin : narrow
      assign DOADO = q[31:0];
      assign DOPADOP = 0;
    end else
      for (k = 0; k < 4; k = k + 1) begin : unit
        assign DOADO[k*8+:8] = q[k*9+:8];
        assign DOPADOP[k] = q[k*9+8];
      end
  endgenerate
  assign DOBDO = 32'bx;
  assign DOPBDOP = 4'bx;
  always @(posedge CLKARDCLK)
    if (WEA !== 0 || WEBWE !== 0 || ENBWREN !== 0 || RAM_MODE != "TDP" || DOA_REG != 0
        || RSTRAMARSTRAM !== 0 || RAM_EXTENSION_A != "NONE")
      $fatal(1, "RAMB36E1 %m: not a ROM read by port A");
endmodule

module SP (DO, DI, BLKSEL, AD, WRE, CLK, CE, OCE, RESET);
  parameter READ_MODE = 1'b0;
  parameter WRITE_MODE = 2'b00;
  parameter BIT_WIDTH = 32;
  parameter BLK_SEL = 3'b000;
  parameter RESET_MODE = "SYNC";
  parameter INIT_RAM_00 = 256'h0;
  parameter INIT_RAM_01 = 256'h0;
  parameter INIT_RAM_02 = 256'h0;
  parameter INIT_RAM_03 = 256'h0;
  parameter INIT_RAM_04 = 256'h0;
  parameter INIT_RAM_05 = 256'h0;
  parameter INIT_RAM_06 = 256'h0;
  parameter INIT_RAM_07 = 256'h0;
  parameter INIT_RAM_08 = 256'h0;
  parameter INIT_RAM_09 = 256'h0;
  parameter INIT_RAM_0A = 256'h0;
  parameter INIT_RAM_0B = 256'h0;
  parameter INIT_RAM_0C = 256'h0;
  parameter INIT_RAM_0D = 256'h0;
  parameter INIT_RAM_0E = 256'h0;
  parameter INIT_RAM_0F = 256'h0;
  parameter INIT_RAM_10 = 256'h0;
  parameter INIT_RAM_11 = 256'h0;
  parameter INIT_RAM_12 = 256'h0;
  parameter INIT_RAM_13 = 256'h0;
  parameter INIT_RAM_14 = 256'h0;
  parameter INIT_RAM_15 = 256'h0;
  parameter INIT_RAM_16 = 256'h0;
  parameter INIT_RAM_17 = 256'h0;
  parameter INIT_RAM_18 = 256'h0;
  parameter INIT_RAM_19 = 256'h0;
  parameter INIT_RAM_1A = 256'h0;
  parameter INIT_RAM_1B = 256'h0;
  parameter INIT_RAM_1C = 256'h0;
  parameter INIT_RAM_1D = 256'h0;
  parameter INIT_RAM_1E = 256'h0;
  parameter INIT_RAM_1F = 256'h0;
  parameter INIT_RAM_20 = 256'h0;
  parameter INIT_RAM_21 = 256'h0;
  parameter INIT_RAM_22 = 256'h0;
  parameter INIT_RAM_23 = 256'h0;
  parameter INIT_RAM_24 = 256'h0;
  parameter INIT_RAM_25 = 256'h0;
  parameter INIT_RAM_26 = 256'h0;
  parameter INIT_RAM_27 = 256'h0;
  parameter INIT_RAM_28 = 256'h0;
  parameter INIT_RAM_29 = 256'h0;
  parameter INIT_RAM_2A = 256'h0;
  parameter INIT_RAM_2B = 256'h0;
  parameter INIT_RAM_2C = 256'h0;
  parameter INIT_RAM_2D = 256'h0;
  parameter INIT_RAM_2E = 256'h0;
  parameter INIT_RAM_2F = 256'h0;
  parameter INIT_RAM_30 = 256'h0;
  parameter INIT_RAM_31 = 256'h0;
  parameter INIT_RAM_32 = 256'h0;
  parameter INIT_RAM_33 = 256'h0;
  parameter INIT_RAM_34 = 256'h0;
  parameter INIT_RAM_35 = 256'h0;
  parameter INIT_RAM_36 = 256'h0;
  parameter INIT_RAM_37 = 256'h0;
  parameter INIT_RAM_38 = 256'h0;
  parameter INIT_RAM_39 = 256'h0;
  parameter INIT_RAM_3A = 256'h0;
  parameter INIT_RAM_3B = 256'h0;
  parameter INIT_RAM_3C = 256'h0;
  parameter INIT_RAM_3D = 256'h0;
  parameter INIT_RAM_3E = 256'h0;
  parameter INIT_RAM_3F = 256'h0;
  output [31:0] DO;
  input [31:0] DI;
  input [2:0] BLKSEL;
  input [13:0] AD;
  input WRE, CLK, CE, OCE, RESET;
  wire [35:0] q;
  // 8, 16 and 32 bits are 1, 2 and 4 units, each without its ninth bit.
  localparam WIDTH = BIT_WIDTH < 8 ? BIT_WIDTH : BIT_WIDTH / 8 * 9;
  kestro_bram_read #(
      .FORMAT(5),
      .WIDTH(WIDTH),
      .RAW({INIT_RAM_3F, INIT_RAM_3E, INIT_RAM_3D, INIT_RAM_3C, INIT_RAM_3B, INIT_RAM_3A, INIT_RAM_39,
      INIT_RAM_38, INIT_RAM_37, INIT_RAM_36, INIT_RAM_35, INIT_RAM_34, INIT_RAM_33,
      INIT_RAM_32, INIT_RAM_31, INIT_RAM_30, INIT_RAM_2F, INIT_RAM_2E, INIT_RAM_2D,
      INIT_RAM_2C, INIT_RAM_2B, INIT_RAM_2A, INIT_RAM_29, INIT_RAM_28, INIT_RAM_27,
      INIT_RAM_26, INIT_RAM_25, INIT_RAM_24, INIT_RAM_23, INIT_RAM_22, INIT_RAM_21,
      INIT_RAM_20, INIT_RAM_1F, INIT_RAM_1E, INIT_RAM_1D, INIT_RAM_1C, INIT_RAM_1B,
      INIT_RAM_1A, INIT_RAM_19, INIT_RAM_18, INIT_RAM_17, INIT_RAM_16, INIT_RAM_15,
      INIT_RAM_14, INIT_RAM_13, INIT_RAM_12, INIT_RAM_11, INIT_RAM_10, INIT_RAM_0F,
      INIT_RAM_0E, INIT_RAM_0D, INIT_RAM_0C, INIT_RAM_0B, INIT_RAM_0A, INIT_RAM_09,
      INIT_RAM_08, INIT_RAM_07, INIT_RAM_06, INIT_RAM_05, INIT_RAM_04, INIT_RAM_03,
      INIT_RAM_02, INIT_RAM_01, INIT_RAM_00})
  ) read (
      .clk(CLK),
      .en(CE),
      .rst(RESET),
      .addr({1'b0, AD}),
      .q(q)
  );
  genvar k;
  generate
    if (BIT_WIDTH < 8) begin : narrow
      assign DO = q[31:0];
    end else
      for (k = 0; k < 4; k = k + 1) begin : unit
        assign DO[k*8+:8] = q[k*9+:8];
      end
  endgenerate
  always @(posedge CLK)
    if (WRE !== 0 || BLKSEL !== BLK_SEL || READ_MODE != 0) $fatal(1, "SP %m: not a ROM");
endmodule

module SPX9 (DO, DI, BLKSEL, AD, WRE, CLK, CE, OCE, RESET);
  parameter READ_MODE = 1'b0;
  parameter WRITE_MODE = 2'b00;
  parameter BIT_WIDTH = 36;
  parameter BLK_SEL = 3'b000;
  parameter RESET_MODE = "SYNC";
  parameter INIT_RAM_00 = 288'h0;
  parameter INIT_RAM_01 = 288'h0;
  parameter INIT_RAM_02 = 288'h0;
  parameter INIT_RAM_03 = 288'h0;
  parameter INIT_RAM_04 = 288'h0;
  parameter INIT_RAM_05 = 288'h0;
  parameter INIT_RAM_06 = 288'h0;
  parameter INIT_RAM_07 = 288'h0;
  parameter INIT_RAM_08 = 288'h0;
  parameter INIT_RAM_09 = 288'h0;
  parameter INIT_RAM_0A = 288'h0;
  parameter INIT_RAM_0B = 288'h0;
  parameter INIT_RAM_0C = 288'h0;
  parameter INIT_RAM_0D = 288'h0;
  parameter INIT_RAM_0E = 288'h0;
  parameter INIT_RAM_0F = 288'h0;
  parameter INIT_RAM_10 = 288'h0;
  parameter INIT_RAM_11 = 288'h0;
  parameter INIT_RAM_12 = 288'h0;
  parameter INIT_RAM_13 = 288'h0;
  parameter INIT_RAM_14 = 288'h0;
  parameter INIT_RAM_15 = 288'h0;
  parameter INIT_RAM_16 = 288'h0;
  parameter INIT_RAM_17 = 288'h0;
  parameter INIT_RAM_18 = 288'h0;
  parameter INIT_RAM_19 = 288'h0;
  parameter INIT_RAM_1A = 288'h0;
  parameter INIT_RAM_1B = 288'h0;
  parameter INIT_RAM_1C = 288'h0;
  parameter INIT_RAM_1D = 288'h0;
  parameter INIT_RAM_1E = 288'h0;
  parameter INIT_RAM_1F = 288'h0;
  parameter INIT_RAM_20 = 288'h0;
  parameter INIT_RAM_21 = 288'h0;
  parameter INIT_RAM_22 = 288'h0;
  parameter INIT_RAM_23 = 288'h0;
  parameter INIT_RAM_24 = 288'h0;
  parameter INIT_RAM_25 = 288'h0;
  parameter INIT_RAM_26 = 288'h0;
  parameter INIT_RAM_27 = 288'h0;
  parameter INIT_RAM_28 = 288'h0;
  parameter INIT_RAM_29 = 288'h0;
  parameter INIT_RAM_2A = 288'h0;
  parameter INIT_RAM_2B = 288'h0;
  parameter INIT_RAM_2C = 288'h0;
  parameter INIT_RAM_2D = 288'h0;
  parameter INIT_RAM_2E = 288'h0;
  parameter INIT_RAM_2F = 288'h0;
  parameter INIT_RAM_30 = 288'h0;
  parameter INIT_RAM_31 = 288'h0;
  parameter INIT_RAM_32 = 288'h0;
  parameter INIT_RAM_33 = 288'h0;
  parameter INIT_RAM_34 = 288'h0;
  parameter INIT_RAM_35 = 288'h0;
  parameter INIT_RAM_36 = 288'h0;
  parameter INIT_RAM_37 = 288'h0;
  parameter INIT_RAM_38 = 288'h0;
  parameter INIT_RAM_39 = 288'h0;
  parameter INIT_RAM_3A = 288'h0;
  parameter INIT_RAM_3B = 288'h0;
  parameter INIT_RAM_3C = 288'h0;
  parameter INIT_RAM_3D = 288'h0;
  parameter INIT_RAM_3E = 288'h0;
  parameter INIT_RAM_3F = 288'h0;
  output [35:0] DO;
  input [35:0] DI;
  input [2:0] BLKSEL;
  input [13:0] AD;
  input WRE, CLK, CE, OCE, RESET;
  wire [35:0] q;
  kestro_bram_read #(
      .FORMAT(4),
      .WIDTH(BIT_WIDTH),
      .RAW({INIT_RAM_3F, INIT_RAM_3E, INIT_RAM_3D, INIT_RAM_3C, INIT_RAM_3B, INIT_RAM_3A, INIT_RAM_39,
      INIT_RAM_38, INIT_RAM_37, INIT_RAM_36, INIT_RAM_35, INIT_RAM_34, INIT_RAM_33,
      INIT_RAM_32, INIT_RAM_31, INIT_RAM_30, INIT_RAM_2F, INIT_RAM_2E, INIT_RAM_2D,
      INIT_RAM_2C, INIT_RAM_2B, INIT_RAM_2A, INIT_RAM_29, INIT_RAM_28, INIT_RAM_27,
      INIT_RAM_26, INIT_RAM_25, INIT_RAM_24, INIT_RAM_23, INIT_RAM_22, INIT_RAM_21,
      INIT_RAM_20, INIT_RAM_1F, INIT_RAM_1E, INIT_RAM_1D, INIT_RAM_1C, INIT_RAM_1B,
      INIT_RAM_1A, INIT_RAM_19, INIT_RAM_18, INIT_RAM_17, INIT_RAM_16, INIT_RAM_15,
      INIT_RAM_14, INIT_RAM_13, INIT_RAM_12, INIT_RAM_11, INIT_RAM_10, INIT_RAM_0F,
      INIT_RAM_0E, INIT_RAM_0D, INIT_RAM_0C, INIT_RAM_0B, INIT_RAM_0A, INIT_RAM_09,
      INIT_RAM_08, INIT_RAM_07, INIT_RAM_06, INIT_RAM_05, INIT_RAM_04, INIT_RAM_03,
      INIT_RAM_02, INIT_RAM_01, INIT_RAM_00})
  ) read (
      .clk(CLK),
      .en(CE),
      .rst(RESET),
      .addr({1'b0, AD}),
      .q(q)
  );
  assign DO = q;
  always @(posedge CLK)
    if (WRE !== 0 || BLKSEL !== BLK_SEL || READ_MODE != 0) $fatal(1, "SPX9 %m: not a ROM");
endmodule
