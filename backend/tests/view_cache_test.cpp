/*
 * Tests a picture cache whose entries are tied to a generation number for each sketch and whose
 * total size is limited. Callers take the generation before making a picture and pass it to store
 * and find, so a change in between makes the result stale.
 */
#include "quillmoth/backend/view_cache.hpp"

#include <gtest/gtest.h>

namespace quillmoth::backend {
namespace {

ViewCache::Shared picture(std::size_t bytes) {
    return std::make_shared<const ViewCache::Picture>(
        ViewCache::Picture{"image/png", std::string(bytes, 'x')});
}

const nlohmann::json kSketchA = {{"id", "a"}};

TEST(ViewCache, KeepsAPictureUntilItsSketchChangesAndNeverOneMadeFromAnOlderRow) {
    ViewCache cache;
    const auto before = cache.generation("a");
    cache.store("a", before, picture(3));
    EXPECT_NE(cache.find("a", before), nullptr);

    // The sketch changed while its picture was being made: that picture is not kept.
    const auto drawing_from = cache.generation("a");
    // Forgetting the sketch moves it to a new generation, so the store below, still holding the
    // old number, has no effect.
    cache.forget(kSketchA);
    cache.store("a", drawing_from, picture(3));
    EXPECT_EQ(cache.find("a", drawing_from), nullptr);
    const auto now = cache.generation("a");
    EXPECT_EQ(cache.find("a", now), nullptr);
    cache.store("a", now, picture(4));
    EXPECT_EQ(cache.find("a", now)->bytes.size(), 4u);
}

TEST(ViewCache, StaysWithinItsBudgetDroppingTheLeastRecentlyUsed) {
    ViewCache cache(10);
    // Pictures a and b take 8 of the 10 bytes; c would make 12, so a is dropped.
    for (const char* id : {"a", "b", "c"}) cache.store(id, cache.generation(id), picture(4));
    EXPECT_EQ(cache.find("a", cache.generation("a")), nullptr);
    // This lookup also marks b as recently used, which is why d pushes out c instead.
    EXPECT_NE(cache.find("b", cache.generation("b")), nullptr);
    cache.store("d", cache.generation("d"), picture(4));  // c is now the oldest
    EXPECT_EQ(cache.find("c", cache.generation("c")), nullptr);
    EXPECT_NE(cache.find("b", cache.generation("b")), nullptr);
    cache.store("e", cache.generation("e"), picture(11));  // larger than the whole budget
    EXPECT_EQ(cache.find("e", cache.generation("e")), nullptr);
}

}  // namespace
}  // namespace quillmoth::backend
