/* memsum.S: sum of a byte array, System V AMD64 ABI (GNU as, AT&T syntax).
   TODO: use SSE for long arrays. */
#include <asm/unistd.h>
#define COUNT %rsi

	.text
	.globl	memsum
	.type	memsum, @function
# uint64_t memsum(const uint8_t *p, size_t n)
memsum:
	.cfi_startproc
	xorl	%eax, %eax		# sum = 0
	testq	COUNT, COUNT
	je	2f
1:	movzbl	(%rdi), %edx
	addq	%rdx, %rax
	incq	%rdi
	decq	COUNT
	jne	1b
2:	ret
	.cfi_endproc
	.size	memsum, .-memsum

	.globl	_start
_start:
	leaq	message(%rip), %rdi
	movq	$len, %rsi
	call	memsum
	andl	$0xff, %eax
	movl	%eax, %edi
	movl	$__NR_exit, %eax
	syscall

	.section .rodata
	.align	8
message:
	.string	"sum me\n"
	.ascii	"tab\there"
	.byte	0x41, 'B, 067, 0b101
	.quad	-1, 1234
	.set	len, . - message
	.section .note.GNU-stack,"",@progbits
