#pragma once

// What the program and the evidence module (libtessaro-evidence.so) share: the one entry point the
// program resolves when it first writes an evidence video. Both are built together, so C++ types cross.

#include "evidence/EvidenceVideo.h"

inline constexpr const char* kEvidenceModuleFile = "libtessaro-evidence.so";
inline constexpr const char* kWriteEvidenceVideoSymbol = "TessaroWriteEvidenceVideo";
using WriteEvidenceVideoFunction = Result (*)(const EvidenceRequest& request, const EvidenceProgress& progress);
