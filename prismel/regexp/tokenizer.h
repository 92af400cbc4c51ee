// Turns the body of a pattern into token codes: characters 0-255, element codes 0x4000-0x400F,
// operators 0x1001-0x1FFF, back-references 0x21NN/0x22NN and the brackets below.
#pragma once

#include <cstdint>

namespace prismel {

enum RegexpToken : int32_t {
  TokenGroupOpen = 0x7001,
  TokenGroupClose = 0x7002,
  TokenClassOpen = 0x7003,
  TokenClassClose = 0x7004,
  TokenNotClassOpen = 0x7005,
  TokenBraceOpen = 0x7006,
  TokenBraceClose = 0x7007,
  TokenLazyBraceClose = 0x7008,
  TokenRange = 0x7009,
  TokenOtherRef = 0x2100,   // + group number
  TokenRef = 0x2200,        // + group number
  TokenBehind = 0x1100,     // + distance
  TokenNotBehind = 0x1200,  // + distance
};

// Why a body is malformed: a short reason and the offset in the body of the byte at fault.
struct BodyFault {
  const char* reason = nullptr;
  int offset = 0;
};

// Tokenizes body[0, length). The byte at body[length] must be the closing "/" (a backslash
// that ends the body escapes it). tokens needs one slot per byte. Returns 1 and the number of
// tokens in *count, or 0 on a malformed body (unbalanced brackets, "]" outside a class, ...).
// When offsets is given (one slot per byte too) it receives each token's offset in the body;
// when fault is given it receives why a malformed body was refused.
int tokenizeBody(const unsigned char* body, int length, int extended, int32_t* tokens, int* count,
                 int32_t* offsets = nullptr, BodyFault* fault = nullptr);

}  // namespace prismel
