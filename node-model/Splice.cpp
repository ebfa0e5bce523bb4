/*
 * Replaces one folder of a node table with a freshly scanned table whose root stands for that
 * folder, and maps old and fresh ids to the new ones. SpliceBuilder lays down the root, then
 * build() copies rows breadth first from whichever table owns them, rolls up sizes and matches the
 * replaced nodes by name. Both splicing methods ask canSplice first and return an unchanged copy
 * with an identity map when it refuses. The DiskScan one also merges issues and tallies.
 */
#include "node-model/Splice.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "node-model/DiskScan.h"
#include "support/Precondition.h"
#include "support/Unicode.h"

namespace node_model {

namespace {

// The folder's own sizes come from the old table, and are zero if the old node was not a
// directory.
NodeSizes folderOwnSizes(const NodeTable& old, NodeID folder) {
    return old.columns().kinds[folder.value] == value(NodeKind::directory) ? old.ownSizes(folder) : NodeSizes::zero;
}

std::uint32_t folderTime(const NodeTable& old, const NodeTable& fresh, NodeID folder) {
    // A fresh time of 0 counts as unknown, so the old time is kept.
    const std::uint32_t t = fresh.modifiedTime(NodeID::root);
    return t != 0 ? t : old.modifiedTime(folder);
}

// Below the root, the old root row is carried over as it is. When the root itself is replaced, it
// keeps its old name but takes the fresh flags and becomes a directory. Freeable tracking follows
// the old table in both cases.
NodeTable makeRoot(const NodeTable& old, const NodeTable& fresh, NodeID folder, NodeSizes folderSizes,
                   std::uint32_t folderModified) {
    if (folder != NodeID::root) {
        NodeTable t(old.nameBytes(NodeID::root), old.kind(NodeID::root), old.ownSizes(NodeID::root),
                    old.modifiedTime(NodeID::root), old.tracksFreeable());
        t.addFlags(old.flags(NodeID::root), NodeID::root);
        return t;
    }
    NodeTable t(old.nameBytes(NodeID::root), NodeKind::directory, folderSizes, folderModified, old.tracksFreeable());
    t.addFlags(fresh.flags(NodeID::root), NodeID::root);
    return t;
}

NodeID checkedFolder(const NodeTable& old, NodeID folder) {
    PARDLE_PRECONDITION_MSG(folder.value < old.count(), "the spliced folder is outside the table");
    return folder;
}

// One trailing "/" removed from a path longer than one character.
std::string_view withoutTrailingSlash(std::string_view path) {
    if (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

}  // namespace

// Members are initialised in declaration order, so folderSizes and folderModified must be declared
// before table, whose initialiser reads them.
SpliceBuilder::SpliceBuilder(const NodeTable& old_, const NodeTable& fresh_, NodeID folder_)
    : old(old_),
      fresh(fresh_),
      folder(checkedFolder(old_, folder_)),
      folderSizes(folderOwnSizes(old_, folder_)),
      folderModified(folderTime(old_, fresh_, folder_)),
      table(makeRoot(old_, fresh_, folder_, folderSizes, folderModified)) {
    table.reserveCapacity(old.count() + fresh.count(), old.columns().names.size() + fresh.columns().names.size());
    // Ids start as none, and an old node that finds no counterpart keeps that value.
    newIDs.assign(old.count(), NodeID::none.value);
    freshIDs.assign(fresh.count(), NodeID::none.value);
    newIDs[0] = 0;
    // order[j] names the source row of new node j, so it must grow in step with the table.
    order.reserve(old.count() + fresh.count());
    if (folder == NodeID::root) {
        freshIDs[0] = 0;
        order.push_back(SpliceSource::fromFresh(NodeID::root));
    } else {
        order.push_back(SpliceSource::fromOld(NodeID::root));
    }
}

Splice SpliceBuilder::build() && {
    NodeBatch batch;
    std::vector<SpliceSource> sources;
    auto copyRow = [&](const NodeTable& from, NodeID node) {
        batch.append(from.nameBytes(node), from.kind(node), from.flags(node), from.ownSizes(node),
                     from.modifiedTime(node));
    };

    // An index loop is needed because the body appends to order. This makes the walk breadth
    // first, with j as the new id of the parent whose children are being added.
    for (std::size_t j = 0; j < order.size(); ++j) {
        const SpliceSource source = order[j];
        batch.removeAll();
        sources.clear();
        if (source.origin == SpliceSource::Origin::fresh) {
            for (NodeID child : fresh.children(source.node)) {
                copyRow(fresh, child);
                sources.push_back(SpliceSource::fromFresh(child));
            }
        } else {
            for (NodeID child : old.children(source.node)) {
                // The folder keeps its old name, since the fresh root is named by its path.
                // Recording the fresh root as the source makes the walk continue in the fresh
                // table, so the folder's old children are not copied.
                if (child == folder) {
                    batch.append(old.nameBytes(folder), NodeKind::directory, fresh.flags(NodeID::root), folderSizes,
                                 folderModified);
                    sources.push_back(SpliceSource::fromFresh(NodeID::root));
                } else {
                    copyRow(old, child);
                    sources.push_back(SpliceSource::fromOld(child));
                }
            }
        }
        if (batch.isEmpty()) continue;
        const NodeIDs ids = table.appendChildren(batch, NodeID(static_cast<std::uint32_t>(j)));
        for (std::size_t k = 0; k < sources.size(); ++k) {
            // Row k of the batch received id startIndex + k, so a start of 7 gives the third child
            // id 9. This holds because batch and sources are filled in pairs.
            const auto c = static_cast<std::uint32_t>(ids.startIndex + static_cast<std::int64_t>(k));
            const SpliceSource s = sources[k];
            if (s.origin == SpliceSource::Origin::old) {
                newIDs[s.node.value] = c;
            } else {
                freshIDs[s.node.value] = c;
                // The folder and the fresh root are the same new node, so both maps point to it.
                if (s.node == NodeID::root) newIDs[folder.value] = c;
            }
            order.push_back(s);
        }
    }

    table.rollUpSizes();

    // Old nodes inside the folder follow fresh nodes of the same name path.
    std::vector<std::pair<NodeID, NodeID>> stack{{folder, NodeID::root}};
    // The keys are views into fresh's names, which stay unchanged during the walk.
    std::unordered_map<std::string_view, NodeID> index;
    while (!stack.empty()) {
        auto [o, f] = stack.back();
        stack.pop_back();
        const NodeIDs oldChildren = old.children(o);
        const NodeIDs freshChildren = fresh.children(f);
        if (oldChildren.empty() || freshChildren.empty()) continue;
        index.clear();
        for (NodeID child : freshChildren) index[fresh.nameBytes(child)] = child;  // a later twin wins
        for (NodeID child : oldChildren) {
            auto it = index.find(old.nameBytes(child));
            // An unmatched node is not pushed, so everything below it stays unmapped too.
            if (it == index.end()) continue;
            // Needs the complete freshIDs, so this matching has to follow the copying loop.
            newIDs[child.value] = freshIDs[it->second.value];
            stack.emplace_back(child, it->second);
        }
    }

    return Splice{std::move(table), NodeIDMap{std::move(newIDs)}, NodeIDMap{std::move(freshIDs)}};
}

bool NodeTable::canSplice(const NodeTable& fresh, NodeID folder) const {
    if (folder.value >= count()) return false;
    if (fresh.columns().kinds[0] != value(NodeKind::directory)) return false;
    // Kept in a local because the comparison below works on a view of it.
    const std::string folderPath = path(folder);
    return support::equalUnicode(withoutTrailingSlash(folderPath), withoutTrailingSlash(fresh.nameBytes(NodeID::root)));
}

std::pair<NodeTable, NodeIDMap> NodeTable::splicing(const NodeTable& fresh, NodeID folder) const {
    if (!canSplice(fresh, folder)) return {*this, NodeIDMap::identity(count())};
    Splice splice = SpliceBuilder(*this, fresh, folder).build();
    return {std::move(splice.table), std::move(splice.map)};
}

// Everything in the old scan info is kept except the issues and counts.
std::pair<DiskScan, NodeIDMap> DiskScan::splicing(const DiskScan& freshScan, NodeID folder) const {
    if (!tree.canSplice(freshScan.tree, folder)) return {*this, NodeIDMap::identity(tree.count())};
    Splice splice = SpliceBuilder(tree, freshScan.tree, folder).build();

    ScanInfo merged = info;
    merged.issues.clear();
    const auto& parents = tree.columns().parents;
    for (const ScanIssue& issue : info.issues) {
        const std::uint32_t node = issue.node.value;
        // An id past the table would index parents out of range.
        if (node >= tree.count()) continue;
        bool inside = false;
        // Climbs towards the root to see whether the issue lies in the folder. Parents have lower
        // ids than their children, so the climb can stop below the folder's id: with folder 5, the
        // chain 9, 6, 3 ends at 3 as outside. The folder itself counts as inside, as its issues
        // now come from the fresh scan.
        for (std::uint32_t i = node; i != NodeID::none.value && i >= folder.value; i = parents[i]) {
            if (i == folder.value) {
                inside = true;
                break;
            }
        }
        if (inside) continue;
        if (auto id = splice.map.newID(issue.node)) {
            ScanIssue kept = issue;
            kept.node = *id;
            merged.issues.push_back(kept);
        }
    }
    for (const ScanIssue& issue : freshScan.info.issues) {
        if (auto id = splice.freshMap.newID(issue.node)) {
            ScanIssue added = issue;
            added.node = *id;
            merged.issues.push_back(added);
        }
    }
    // ScanInfo keeps issues in ascending node order, which joining two lists breaks. Stability
    // preserves the order of several issues on one node.
    std::stable_sort(merged.issues.begin(), merged.issues.end(),
                     [](const ScanIssue& a, const ScanIssue& b) { return a.node < b.node; });

    const ScanCounts oldSubtree = tree.subtreeCounts(folder, folder != NodeID::root);
    // The old subtree is taken out before the fresh tallies go in. With 100 entries, 11 in the old
    // subtree and 14 fresh ones, this gives 103, and the folder's own entry below makes 104.
    ScanCounts counts = info.counts.subtractingClamped(oldSubtree).adding(freshScan.info.counts);
    if (folder != NodeID::root) {
        ScanCounts folderItself;
        folderItself.entries = 1;
        folderItself.directories = 1;
        counts.add(folderItself);
    }
    merged.counts = counts;

    return {DiskScan{std::move(splice.table), std::move(merged)}, std::move(splice.map)};
}

}  // namespace node_model
