/*
 * Checks how downloaded models are recognised in a file tree: the parsing of Hugging Face folder
 * names, the listing of LM Studio models and of Hugging Face repositories, and the search for the
 * newest modification time. The trees are built from tables of made-up entries. Searches below a
 * folder use a stack and stop after a limit, so the order of siblings in a table decides what is
 * seen, and reordering entries can change the expected values.
 */
#include <gtest/gtest.h>

#include "dev-data/ModelInventory.h"
#include "rules/tests/TestSupport.h"

namespace dev_data {
namespace {

using rules::testing::dir;
using rules::testing::file;
using RepoKind = HuggingFaceRepository::Kind;

TEST(HuggingFaceRepository, FolderNames) {
    struct Case {
        std::string name;
        std::optional<std::pair<RepoKind, std::string>> parsed;
    };
    // The text before the first "--" must be exactly one of the plural kinds, and the remaining
    // pieces are joined with "/". Splitting runs from the left, so "a---b" gives "a" and "-b",
    // while "a----b" has an empty piece in the middle and is refused.
    const Case cases[] = {
        {"models--someone--tiny-model", std::pair{RepoKind::model, std::string("someone/tiny-model")}},
        {"datasets--squad", std::pair{RepoKind::dataset, std::string("squad")}},
        {"spaces--someone--demo", std::pair{RepoKind::space, std::string("someone/demo")}},
        {"models--a--b--c", std::pair{RepoKind::model, std::string("a/b/c")}},
        {"models--a----b", std::nullopt},
        {"models--a---b", std::pair{RepoKind::model, std::string("a/-b")}},
        {"Models--x--y", std::nullopt},
        {"models", std::nullopt},
        {"models--", std::nullopt},
        {".locks", std::nullopt},
        {"model--x", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(HuggingFaceRepository::parseFolderName(c.name), c.parsed) << c.name;
    EXPECT_EQ(huggingFaceKindFromString("datasets"), RepoKind::dataset);
    EXPECT_EQ(huggingFaceKindFromString("Datasets"), std::nullopt);
}

TEST(ModelInventory, LMStudioModels) {
    // A model is a folder two levels down. "loose.gguf" sits at that level but is a file; with its
    // size of 1000 it would come first if it were counted. Endings and names match in any case, as
    // "GGUF" and "Config.JSON" show, and also below the model's own folder.
    std::vector<rules::testing::Entry> entries = {
        dir("publisher/gguf-model", 0, 100),
        file("publisher/gguf-model/tiny.Q4_K_M.GGUF", 60, 300),
        dir("publisher/mlx-model"),
        file("publisher/mlx-model/model.safetensors", 50),
        file("publisher/mlx-model/sub/Config.JSON", 1, 400),
        dir("publisher/no-config"),
        file("publisher/no-config/model.safetensors", 9),
        dir("publisher/both"),
        file("publisher/both/a.safetensors", 9),
        file("publisher/both/config.json", 1),
        file("publisher/both/b.gguf", 1),
        file("publisher/loose.gguf", 1000),
        file("readme.txt", 1),
        dir("other/empty"),
    };
    // A ".gguf" reached only after more than 500 names from whole folders is not seen.
    // (The stack pops "a", pushed last, before "z".)
    entries.push_back(file("other/late/z/b.gguf", 0));
    // With 501 files, "a" alone passes the limit of 500, whatever was counted before it. The files
    // have size 0, so the model stays level with "other/empty".
    for (int i = 0; i < 501; ++i) entries.push_back(file("other/late/a/f" + std::to_string(i), 0));
    auto tree = rules::testing::buildTree("/lms", entries);

    auto models = ModelInventory::lmStudioModels(node_model::NodeID::root, tree);
    // The order is by total size: 60, 51, 11, 9, 0 and 0.
    ASSERT_EQ(models.size(), 6u);
    EXPECT_EQ(models[0].name, "publisher/gguf-model");
    EXPECT_EQ(models[0].format, "GGUF");
    EXPECT_EQ(models[0].modified, support::Date::fromUnix(300));
    EXPECT_EQ(models[0].path, "/lms/publisher/gguf-model");
    EXPECT_EQ(models[1].name, "publisher/mlx-model");
    EXPECT_EQ(models[1].format, "MLX");
    EXPECT_EQ(models[1].modified, support::Date::fromUnix(400));
    EXPECT_EQ(models[2].name, "publisher/both");
    // One ".gguf" file decides the format, even though this folder also holds the safetensors and
    // config.json that make the MLX model above.
    EXPECT_EQ(models[2].format, "GGUF");
    EXPECT_EQ(models[3].name, "publisher/no-config");
    // Safetensors without a config.json are not enough for MLX, so the format stays absent.
    EXPECT_EQ(models[3].format, std::nullopt);
    EXPECT_EQ(models[3].modified, std::nullopt) << "times of 0 everywhere";
    // Equal sizes (0) keep table order.
    EXPECT_EQ(models[4].name, "other/empty");
    EXPECT_EQ(models[5].name, "other/late");
    EXPECT_EQ(models[5].format, std::nullopt);
}

TEST(ModelInventory, NewestModificationLooksAtWholeFoldersUpToItsLimit) {
    std::vector<rules::testing::Entry> entries = {dir("m", 0, 10)};
    for (int i = 0; i < 5000; ++i) entries.push_back(file("m/a/f" + std::to_string(i), 0, 20));
    entries.push_back(file("m/z/newest", 0, 99));
    // The folder's own time takes part: 500 on "m" beats the 20 of the file inside it.
    auto own = rules::testing::buildTree("/r", {dir("m", 0, 500), file("m/f", 0, 20)});
    auto tree = rules::testing::buildTree("/r", entries);
    auto m = *tree.nodeAtPath("/r/m");
    // The stack pops "z" before "a": its time counts; the 5000 children of "a" are looked at in full.
    EXPECT_EQ(ModelInventory::latestModification(m, tree), support::Date::fromUnix(99));
    EXPECT_EQ(ModelInventory::latestModification(*own.nodeAtPath("/r/m"), own), support::Date::fromUnix(500));

    // The newest time now lies under the child pushed first, which is popped last. The result is
    // thus the newest time seen within the limit, and in a very large folder a newer one can be
    // missed.
    std::vector<rules::testing::Entry> late = {dir("m"), file("m/a/newest", 0, 99)};
    for (int i = 0; i < 5000; ++i) late.push_back(file("m/b/f" + std::to_string(i), 0, 20));
    auto lateTree = rules::testing::buildTree("/r", late);
    // Now "b" (5,000 children), pushed last, is popped first; the limit is passed before "a" is looked into.
    EXPECT_EQ(ModelInventory::latestModification(*lateTree.nodeAtPath("/r/m"), lateTree), support::Date::fromUnix(20));
}

TEST(ModelInventory, HuggingFaceRepositories) {
    // Three entries must be left out: the folder inside ".locks", a plain file whose name would
    // parse, and "spaces--a----b", whose name does not parse. The last holds 9999 bytes, so it
    // would come first if it slipped in.
    auto tree = rules::testing::buildTree(
        "/hub",
        {dir("models--someone--tiny-model", 0, 100), dir("models--someone--tiny-model/snapshots/r1"),
         dir("models--someone--tiny-model/snapshots/r2"), file("models--someone--tiny-model/snapshots/r3", 0, 700),
         file("models--someone--tiny-model/blobs/b", 500), dir("datasets--squad"),
         file("datasets--squad/snapshots", 10), dir(".locks/models--x--y"), file("models--file--only", 1),
         dir("spaces--a----b"), file("spaces--a----b/x", 9999)});
    auto repositories = ModelInventory::huggingFaceRepositories(node_model::NodeID::root, tree);
    ASSERT_EQ(repositories.size(), 2u);
    EXPECT_EQ(repositories[0].repository, "someone/tiny-model");
    EXPECT_EQ(repositories[0].kind, RepoKind::model);
    // Revisions are the direct children of "snapshots", and the file r3 counts like the folders r1
    // and r2.
    EXPECT_EQ(repositories[0].revisions, 3);
    // The 700 comes from r3 inside "snapshots" and beats the repository folder's own 100.
    EXPECT_EQ(repositories[0].modified, support::Date::fromUnix(700));
    EXPECT_EQ(repositories[0].sizes.allocated, 500u);
    EXPECT_EQ(repositories[0].path, "/hub/models--someone--tiny-model");
    EXPECT_EQ(repositories[1].repository, "squad");
    EXPECT_EQ(repositories[1].kind, RepoKind::dataset);
    EXPECT_EQ(repositories[1].revisions, 0) << "a file named snapshots has no children";
}

}  // namespace
}  // namespace dev_data
