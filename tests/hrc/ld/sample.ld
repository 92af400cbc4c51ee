/* Linker script for a small MCU */
ENTRY(Reset_Handler)
MEMORY
{
  FLASH (rx)  : ORIGIN = 0x08000000, LENGTH = 512K
  RAM   (rwx) : ORIGIN = 0x20000000, LENGTH = 128K
}
_estack = ORIGIN(RAM) + LENGTH(RAM);
SECTIONS
{
  .isr_vector : { KEEP(*(.isr_vector)) } > FLASH
  .text : {
    . = ALIGN(4);
    *(.text*)
    PROVIDE(__etext = .);
  } > FLASH
  .data : AT> FLASH { *(.data*) } > RAM
  /DISCARD/ : { *(.comment) }
}
