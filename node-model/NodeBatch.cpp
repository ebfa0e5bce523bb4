/*
 * Gathers a folder's rows: append copies the name to the end of a shared buffer, records its
 * offset and length in an entry and adds its sizes to a running total, and the readers find the
 * name again through that offset.
 */
#include "node-model/NodeBatch.h"

#include <algorithm>

#include "support/Precondition.h"
#include "support/Unicode.h"

namespace node_model {

std::size_t NodeBatch::append(std::span<const std::uint8_t> name, NodeKind kind, NodeFlags flags, NodeSizes sizes,
                              std::uint32_t modified) {
    const std::size_t start = nameBytes_.size();
    PARDLE_PRECONDITION_MSG(start <= 0xFFFFFFFFu, "a batch's names reach 4 GiB");
    nameBytes_.insert(nameBytes_.end(), name.begin(), name.end());
    // A name of 70,000 bytes gets length 65,535, while the next name still starts 70,000 bytes
    // further on.
    const std::size_t length = std::min<std::size_t>(nameBytes_.size() - start, 65535);
    entries_.push_back(
        Entry{static_cast<std::uint32_t>(start), static_cast<std::uint16_t>(length), kind, flags, sizes, modified});
    totalSizes_ += sizes;
    return entries_.size() - 1;
}

void NodeBatch::removeAll() noexcept {
    entries_.clear();
    nameBytes_.clear();
    totalSizes_ = NodeSizes::zero;
}

void NodeBatch::reserve(std::size_t entries, std::size_t nameBytes) {
    entries_.reserve(entries);
    nameBytes_.reserve(nameBytes);
}

NodeKind NodeBatch::kind(std::size_t index) const {
    PARDLE_PRECONDITION(index < entries_.size());
    return entries_[index].kind;
}

// The view points into the shared buffer, so a later append may invalidate it.
std::string_view NodeBatch::nameBytes(std::size_t index) const {
    PARDLE_PRECONDITION(index < entries_.size());
    const Entry& e = entries_[index];
    return std::string_view(reinterpret_cast<const char*>(nameBytes_.data()) + e.nameStart, e.nameLength);
}

std::string NodeBatch::name(std::size_t index) const {
    return support::repairedUTF8(nameBytes(index));
}

}  // namespace node_model
