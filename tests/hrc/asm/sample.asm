; hello.asm: write a greeting and the length of the argument list (NASM, Linux x86-64)
; TODO: handle write errors

%define SYS_WRITE 1
%define SYS_EXIT  60
%macro syscall3 4
        mov     rax, %1
        mov     rdi, %2
        mov     rsi, %3
        mov     rdx, %4
        syscall
%endmacro

        bits    64
        default rel

section .data
greeting:   db      "Hello, world!", 10, 0
gl          equ     $ - greeting
digits      db      '0123456789ABCDEF'
mask        dd      0FFh, 0x1F, 1010b, 17o, 17q
ratio       dq      2.5e-1
table:      times 16 db 0

section .bss
buffer:     resb    32

section .text
        global  _start
        extern  printf

_start:
        syscall3 SYS_WRITE, 1, greeting, gl
        mov     rcx, [rsp]              ; argc
        lea     rdi, [buffer + 31]
        mov     byte [rdi], 10
.next:  dec     rdi
        mov     rax, rcx
        and     eax, 0xF
        mov     al, [digits + rax]
        mov     [rdi], al
        shr     rcx, 4
        jnz     .next
        lea     rdx, [buffer + 32]
        sub     rdx, rdi
        syscall3 SYS_WRITE, 1, rdi, rdx
        xor     edi, edi
        mov     eax, SYS_EXIT
        syscall
