// The message resource (type 256, id 256): the framed, compressed message table. Its bytes are
// generated when APPLIER is built (applier_message_resource) and handed to the OS layer by main.
#pragma once

#include <cstdint>

namespace applier {

// The resource's bytes and their number.
const uint8_t *MessageResourceBytes(uint32_t *size);

}  // namespace applier
