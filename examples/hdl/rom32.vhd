-- kestro_rom32: a 32-bit wide ROM holding kestro's rom.dat (VHDL-2008).
--
-- rom.dat is the program's whole 64 KiB address space as 16384 lines of
-- eight hex digits. Line w holds the bytes at addresses 4w, 4w+1, 4w+2 and
-- 4w+3, the lowest address first (leftmost). The ROM is filled when the
-- design is elaborated, one line per word, with textio's hread.
--
-- LITTLE_ENDIAN = false puts the word out as the file has it, the byte at 4w
-- in data(31 downto 24): what a big-endian CPU expects. LITTLE_ENDIAN = true
-- swaps the bytes, the byte at 4w in data(7 downto 0): what a little-endian
-- CPU expects.
--
-- The read is clocked (data follows addr one clock later), the form FPGA
-- tools map onto block RAM.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;
use std.textio.all;

entity kestro_rom32 is
  generic (
    INIT_FILE     : string  := "rom.dat";
    LITTLE_ENDIAN : boolean := false);
  port (
    clk  : in  std_logic;
    addr : in  std_logic_vector(13 downto 0);  -- word address: byte address / 4
    data : out std_logic_vector(31 downto 0));
end entity;

architecture rtl of kestro_rom32 is
  type word_array is array (0 to 16383) of std_logic_vector(31 downto 0);

  impure function load (name : string) return word_array is
    file f      : text open read_mode is name;
    variable l  : line;
    variable ok : boolean;
    variable words : word_array;
  begin
    for w in words'range loop
      assert not endfile(f) report name & " ends before word " & integer'image(w)
        severity failure;
      readline(f, l);
      hread(l, words(w), ok);
      assert ok report name & ": line " & integer'image(w + 1) & " is no hex word"
        severity failure;
    end loop;
    return words;
  end function;

  constant mem : word_array := load(INIT_FILE);
begin
  process (clk)
    variable word : std_logic_vector(31 downto 0);
  begin
    if rising_edge(clk) then
      word := mem(to_integer(unsigned(addr)));
      if LITTLE_ENDIAN then
        data <= word(7 downto 0) & word(15 downto 8) & word(23 downto 16) & word(31 downto 24);
      else
        data <= word;
      end if;
    end if;
  end process;
end architecture;
