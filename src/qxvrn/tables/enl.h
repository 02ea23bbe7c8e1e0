// The link parameters: the single row of ENL that every link, the consolidation, the accounting and
// the parameter forms work on. When the table holds several rows, the first one in the order they
// were added is the only one ever read or edited.
#pragma once

#include "qxvrn/frame/record_image.h"
#include "suite/dictionary/table.h"

namespace qx::vrn {

// Characters of the ENL record image the change log receives.
inline constexpr int kEnlRecordSize = 1301;

// Reads the first row of ENL into the calling thread's ENL record buffer. True when there is one;
// on an empty table the buffer is cleared (a blank record, ID 0) and the answer is false.
bool loadLinkParameters();

// The image of an ENL record at its fixed positions (1301 characters; fields of the link
// parameters only, the other positions blank).
const RecordImage& enlImage();

}  // namespace qx::vrn
