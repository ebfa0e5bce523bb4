#pragma once
// The local snapshots' feature of the model: the reads of the space report, numbered so that only
// the answer to the newest read is stored. The launch, a finished scan and every refresh (the
// snapshots page's listing on appearance, "Refresh", "Try Again", the end of a cleanup) read the
// report, and their answers may come back in any order.

#include <cstdint>

#include "app/model/ObservedModel.h"

namespace app {

class SnapshotsFeature final : public ObservedModel {
    Q_OBJECT

public:
    using ObservedModel::ObservedModel;

    /// Numbers a new read of the space report; it is the newest until the next one starts.
    std::uint64_t beginSpaceReportRead() { return ++spaceReportReads_; }
    /// Whether no read started after this one.
    bool isNewestSpaceReportRead(std::uint64_t read) const { return read == spaceReportReads_; }

private:
    std::uint64_t spaceReportReads_ = 0;
};

}  // namespace app
