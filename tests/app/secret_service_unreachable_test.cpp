#include <gtest/gtest.h>

#include <cstdlib>

#include "app/key_store.hpp"
#include "app/memory_key_ring.hpp"
#include "app/secret_service_key_ring.hpp"
#include "support/temp_dir.hpp"

namespace lumora {
namespace {

// No Secret Service behind the bus address: a failure, never a missing entry.
TEST(SecretServiceUnreachable, ReadAndStoreFailInsteadOfFindingNothing) {
    testing::TempDir dir;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir.file("no-bus")).c_str(), 1);
    SecretServiceKeyRing ring;
    try {
        ring.read("lumoramsg-db", "field_enc_key");
        FAIL() << "an unreachable key ring answered";
    } catch (const KeyRingError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("the Secret Service cannot be reached: ", 0), 0u)
            << error.what();
    }
    EXPECT_THROW(ring.store("lumoramsg-db", "field_enc_key", "00"), KeyRingError);

    // The identity seed then goes to key.dat alone.
    FixedEnvironment environment({{"HOME", dir.path().string()}});
    auto identity = Identity::generate();
    save_identity_key(ring, environment, identity);
    EXPECT_EQ(load_stored_identity(ring, environment)->public_key(), identity.public_key());
}

}  // namespace
}  // namespace lumora
