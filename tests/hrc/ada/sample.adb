-- Greets the user
with Ada.Text_IO; use Ada.Text_IO;
procedure Hello is
   Count : constant Integer := 16#FF#;
   Name  : String := "World";
   C     : Character := 'x';
begin
   for I in 1 .. 3 loop
      Put_Line ("Hello, " & Name & Integer'Image (I));
   end loop;
   if Count > 10 and then True then null; end if;
end Hello;
