#pragma once

#include "evidence/EvidenceVideo.h"

// Writes an evidence video through the evidence module, loaded on first use (from any thread). A
// module that is missing or unusable is a failure that says so, never a crash.
Result WriteEvidenceVideoThroughModule(const EvidenceRequest& request, const EvidenceProgress& progress);
