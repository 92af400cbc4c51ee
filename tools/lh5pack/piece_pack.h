// lh5pack's packing on several cores, as pigz does for gzip: the input is cut into pieces of a
// fixed size, workers encode the pieces at the same time (lh5/piece_encoder.h, each with the
// window before its piece in its match search) and the pieces' bits are joined in order into one
// framed stream (lh5/bit_joiner.h). The cuts depend on the piece size only, so the stream is the
// same for every number of threads of two or more. An input under two pieces gets the one-thread
// encoder's stream, as on one thread. At most two pieces per thread are held at a time.
#pragma once

#include <cstddef>
#include <string>

#include "lh5/encoder.h"

namespace lh5pack {

struct PieceOptions {
    lh5::Options pieces;     // how each piece is encoded
    lh5::Options oneThread;  // how an input under two pieces is encoded
    unsigned threads = 2;
    size_t pieceSize = size_t(512) << 10;
};

// Packs the file at inPath into a framed stream at outPath. False with *error ("PATH: reason");
// a failure after outPath was created removes it.
bool PackInPieces(const std::string &inPath, const std::string &outPath,
                  const PieceOptions &options, std::string *error);

}  // namespace lh5pack
