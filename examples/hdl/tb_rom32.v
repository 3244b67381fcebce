// Self-checking testbench of kestro_rom32 (rom32.v), run by check.sh in a
// folder holding rom.dat, made by kestro from a program, and image.mem, the
// same program's 64 KiB made by srec_cat (one byte a line). It reads every
// word of both byte orders and compares it with image.mem, then, unless
// run with +image_only, checks a few words of examples/blink.s19 against
// values from srec_cat's hex dump.
module tb_rom32;
  reg clk = 0;
  always #5 clk <= ~clk;

  reg [13:0] addr = 0;
  wire [31:0] big, little;
  kestro_rom32 #(.LITTLE_ENDIAN(0)) rom_big (.clk(clk), .addr(addr), .data(big));
  kestro_rom32 #(.LITTLE_ENDIAN(1)) rom_little (.clk(clk), .addr(addr), .data(little));

  reg [7:0] image[0:65535];
  integer errors = 0;
  integer w;

  // Reads the word at byte address a (a multiple of 4) from both ROMs and
  // compares it with the expected big- and little-endian words.
  task check(input integer a, input [31:0] want_big, input [31:0] want_little);
    begin
      addr = a[15:2];
      @(posedge clk);
      #1;
      if (big !== want_big || little !== want_little) begin
        errors = errors + 1;
        if (errors <= 10)
          $display("FAIL at 0x%0h: big %h (want %h), little %h (want %h)", a, big, want_big,
                   little, want_little);
      end
    end
  endtask

  initial begin
    $readmemh("image.mem", image);
    for (w = 0; w < 16384; w = w + 1)
      check(4 * w, {image[4*w], image[4*w+1], image[4*w+2], image[4*w+3]},
            {image[4*w+3], image[4*w+2], image[4*w+1], image[4*w]});
    if (!$test$plusargs("image_only")) begin
      // srec_cat blink.s19 -o - -hex-dump: 0x0000: 00 00 01 00, 0x0100:
      // 3C 3C 00 01, 0x0110: FF FF 53 87, 0x0210: 6F 00 (the last data).
      check('h0000, 32'h00000100, 32'h00010000);
      check('h0100, 32'h3C3C0001, 32'h01003C3C);
      check('h0110, 32'hFFFF5387, 32'h8753FFFF);
      check('h0210, 32'h6F000000, 32'h0000006F);
      check('hFFFC, 32'h00000000, 32'h00000000);  // the image's last word
    end
    if (errors != 0) $fatal(1, "tb_rom32: %0d words wrong", errors);
    $display("tb_rom32: PASS");
    $finish;
  end
endmodule
