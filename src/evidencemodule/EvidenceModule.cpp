// The evidence writer as a module: the program loads it when the user first asks for an evidence video,
// so that FFmpeg's hundred-odd libraries cost its start nothing.

#include "evidence/EvidenceModuleEntry.h"

extern "C" __attribute__((visibility("default"))) Result TessaroWriteEvidenceVideo(const EvidenceRequest& request,
                                                                                   const EvidenceProgress& progress)
{
    return WriteEvidenceVideo(request, progress);
}
