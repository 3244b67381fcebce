-- Self-checking testbench of kestro_rom32 (rom32.vhd), run by check.sh in a
-- folder holding rom.dat, made by kestro from a program, and image.mem, the
-- same program's 64 KiB made by srec_cat (one byte a line). It reads every
-- word of both byte orders and compares it with image.mem, then, unless
-- IMAGE_ONLY, checks a few words of examples/blink.s19 against values from
-- srec_cat's hex dump.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;
use std.textio.all;

entity tb_rom32 is
  generic (IMAGE_ONLY : boolean := false);
end entity;

architecture bench of tb_rom32 is
  signal clk         : std_logic := '0';
  signal addr        : std_logic_vector(13 downto 0) := (others => '0');
  signal big, little : std_logic_vector(31 downto 0);
  signal done        : boolean := false;

  type byte_array is array (0 to 65535) of std_logic_vector(7 downto 0);

  impure function load_image return byte_array is
    file f        : text open read_mode is "image.mem";
    variable l    : line;
    variable ok   : boolean;
    variable bytes : byte_array;
  begin
    for a in bytes'range loop
      readline(f, l);
      hread(l, bytes(a), ok);
      assert ok report "image.mem: line " & integer'image(a + 1) & " is no hex byte"
        severity failure;
    end loop;
    return bytes;
  end function;

  constant image : byte_array := load_image;
begin
  rom_big : entity work.kestro_rom32
    generic map (LITTLE_ENDIAN => false)
    port map (clk => clk, addr => addr, data => big);
  rom_little : entity work.kestro_rom32
    generic map (LITTLE_ENDIAN => true)
    port map (clk => clk, addr => addr, data => little);

  clk <= not clk after 5 ns when not done;

  process
    variable errors : natural := 0;

    -- Reads the word at byte address a (a multiple of 4) from both ROMs and
    -- compares it with the expected big- and little-endian words.
    procedure check (a : natural; want_big, want_little : std_logic_vector(31 downto 0)) is
    begin
      addr <= std_logic_vector(to_unsigned(a / 4, addr'length));
      wait until rising_edge(clk);
      wait for 1 ns;
      if big /= want_big or little /= want_little then
        errors := errors + 1;
        if errors <= 10 then
          report "FAIL at " & to_hstring(to_unsigned(a, 16)) & ": big " & to_hstring(big) &
            " (want " & to_hstring(want_big) & "), little " & to_hstring(little) &
            " (want " & to_hstring(want_little) & ")" severity error;
        end if;
      end if;
    end procedure;
  begin
    for w in 0 to 16383 loop
      check(4 * w, image(4 * w) & image(4 * w + 1) & image(4 * w + 2) & image(4 * w + 3),
            image(4 * w + 3) & image(4 * w + 2) & image(4 * w + 1) & image(4 * w));
    end loop;
    if not IMAGE_ONLY then
      -- srec_cat blink.s19 -o - -hex-dump: 0x0000: 00 00 01 00, 0x0100:
      -- 3C 3C 00 01, 0x0110: FF FF 53 87, 0x0210: 6F 00 (the last data).
      check(16#0000#, x"00000100", x"00010000");
      check(16#0100#, x"3C3C0001", x"01003C3C");
      check(16#0110#, x"FFFF5387", x"8753FFFF");
      check(16#0210#, x"6F000000", x"0000006F");
      check(16#FFFC#, x"00000000", x"00000000");  -- the image's last word
    end if;
    assert errors = 0 report "tb_rom32: " & integer'image(errors) & " words wrong"
      severity failure;
    report "tb_rom32: PASS";
    done <= true;
    wait;
  end process;
end architecture;
