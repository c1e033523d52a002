// Random bytes as the REST service's replies to the collection client: the first byte picks the status,
// the rest is the body, given to a load, a POST, a PATCH, a DELETE (on the client's worker) and a get (on
// the calling thread). Every report reaches the handler, which reads it whole.
#include "fuzz/http/rest_collection_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    static rest_collection_fuzz::Fixture fixture;
    fixture.scripted->setReply(rest_collection_fuzz::statusOf(data[0]),
                               std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    const std::weak_ptr<vms_common::rest_collection::IModelHandler> users = fixture.handlers[0];
    auto* impl = fixture.impl.get();
    impl->queue("fuzz load", [impl, users] { impl->load("/usermanagement/v1/users", users); });
    impl->queue("fuzz post", [impl, users] {
        impl->postStep("/usermanagement/v1/users", nlohmann::json{{"name", "n"}}, users, 1);
    });
    impl->queue("fuzz patch", [impl, users] { impl->patchStep("/usermanagement/v1/users/1", {}, users, 2); });
    impl->queue("fuzz remove", [impl, users] { impl->removeStep("/usermanagement/v1/users/1", users, 3); });
    fixture.drain();
    rest_collection_fuzz::gSink =
        rest_collection_fuzz::gSink + impl->get("/usermanagement/v1/users/a b", fixture.handlers[0], 4).size();
    return 0;
}
