/* hello.c: a small C program to show kestrel's colours.
 * It counts the words of its arguments. */
#include <stdio.h>
#include <string.h>

#define GREETING "Hello, world"

static int count_words(const char *text)
{
    int words = 0, inside = 0;
    for (size_t i = 0; text[i] != '\0'; i++) {
        if (text[i] == ' ' || text[i] == '\t') {
            inside = 0;
        } else if (!inside) {
            inside = 1;
            words++;
        }
    }
    return words;
}

int main(int argc, char **argv)
{
    printf("%s! (%d arguments)\n", GREETING, argc - 1);
    for (int i = 1; i < argc; i++) {
        // One line per argument, with its word count.
        printf("%2d: %-20s %d word(s), %zu bytes\n", i, argv[i],
               count_words(argv[i]), strlen(argv[i]));
    }
    return argc > 1 ? 0 : 0x1;
}
