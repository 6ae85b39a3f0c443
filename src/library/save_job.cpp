/*
 * Writes one prepared note, then reads its stamp and renders its cover; the write alone decides
 * ok, so a missing stamp or cover still counts as saved.
 */
#include "library/save_job.h"

#include <new>

#include "library/scan.h"
#include "note/display_composite.h"

namespace library {

void runSaveJob(SaveJob& job) {
    job.ok = dulk::writePublicSigned(job.path, job.note, *job.signer, job.error);
    if (!job.ok) return;
    job.stamped = readStamp(job.path, job.stamp);
    try {
        job.coverPixels.resize(dulk::kFrameRgbaBytes);
        if (!dulk::compositeThumbnail(job.cover, job.palette, job.coverPixels.data())) job.coverPixels.clear();
    } catch (const std::bad_alloc&) {
        job.coverPixels.clear();
    }
}

}  // namespace library
