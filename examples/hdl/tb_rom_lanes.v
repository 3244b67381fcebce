// Self-checking testbench of kestro_rom_lanes (rom_lanes.v) for a 4 KB ROM,
// run by check.sh in a folder holding lane0.mem to lane3.mem, converted by
// srec_cat from the code0.hex to code3.hex that kestro made from a program
// with -4, and image.mem, the program's 64 KiB made by srec_cat from the
// program itself (one byte a line). It reads every word of both byte
// orders, checks each byte against image.mem, then, unless run with
// +image_only, checks a few words of examples/blink.s19 against values from
// srec_cat's hex dump.
module tb_rom_lanes;
  reg clk = 0;
  always #5 clk <= ~clk;

  reg [9:0] addr = 0;  // 1024 words: 4 KB
  wire [31:0] big, little;
  kestro_rom_lanes #(.ADDR_BITS(10), .LITTLE_ENDIAN(0)) rom_big (.clk(clk), .addr(addr), .data(big));
  kestro_rom_lanes #(.ADDR_BITS(10), .LITTLE_ENDIAN(1)) rom_little (.clk(clk), .addr(addr), .data(little));

  reg [7:0] image[0:65535];
  integer errors = 0;
  integer w, q;

  // A wrong byte (width 8) or word (width 32) at byte address a.
  task fail(input integer a, input integer width, input [31:0] got, input [31:0] want);
    begin
      errors = errors + 1;
      if (errors <= 10)
        if (width == 8) $display("FAIL at 0x%0h: %h, want %h", a, got[7:0], want[7:0]);
        else $display("FAIL at 0x%0h: %h, want %h", a, got, want);
    end
  endtask

  // Reads the word at byte address a (a multiple of 4) from both ROMs.
  task read(input integer a);
    begin
      if (a % 4 != 0 || a < 0 || a >= 4096) $fatal(1, "tb_rom_lanes: read at 0x%0h", a);
      addr = a[11:2];
      @(posedge clk);
      #1;
    end
  endtask

  task check(input integer a, input [31:0] want_big, input [31:0] want_little);
    begin
      read(a);
      if (big !== want_big) fail(a, 32, big, want_big);
      if (little !== want_little) fail(a, 32, little, want_little);
    end
  endtask

  initial begin
    $readmemh("image.mem", image);
    // Byte by byte: the byte at address 4w + q is lane q's byte w, in
    // bits [31-8q -: 8] of the big-endian word and [8q +: 8] of the other.
    for (w = 0; w < 1024; w = w + 1) begin
      read(4 * w);
      for (q = 0; q < 4; q = q + 1) begin
        if (big[31-8*q-:8] !== image[4*w+q])
          fail(4 * w + q, 8, {24'h0, big[31-8*q-:8]}, {24'h0, image[4*w+q]});
        if (little[8*q+:8] !== image[4*w+q])
          fail(4 * w + q, 8, {24'h0, little[8*q+:8]}, {24'h0, image[4*w+q]});
      end
    end
    if (!$test$plusargs("image_only")) begin
      // srec_cat blink.s19 -o - -hex-dump: 0x0000: 00 00 01 00, 0x0100:
      // 3C 3C 00 01, 0x0114: 66 FC 0A 01, 0x0210: 6F 00 (the last data).
      check('h0000, 32'h00000100, 32'h00010000);
      check('h0100, 32'h3C3C0001, 32'h01003C3C);
      check('h0114, 32'h66FC0A01, 32'h010AFC66);
      check('h0210, 32'h6F000000, 32'h0000006F);
      check('h0FFC, 32'h00000000, 32'h00000000);  // the 4 KB ROM's last word
    end
    if (errors != 0) $fatal(1, "tb_rom_lanes: %0d bytes wrong", errors);
    $display("tb_rom_lanes: PASS");
    $finish;
  end
endmodule
