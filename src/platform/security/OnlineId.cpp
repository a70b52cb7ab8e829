/*
 * Holds one process-wide authenticator slot and falls back to a built-in one that cancels each
 * request while the slot is empty.
 */
#include "platform/security/OnlineId.h"

namespace platform::security {

namespace {
class NoPrompt : public IOnlineIdAuthenticator
{
public:
    QCoro::Task<OnlineIdIdentity> AuthenticateUserAsync(QString, QString) override
    {
        throw OnlineIdCancelled();
        // Never reached, but it makes this a coroutine, so the exception surfaces at the caller's
        // co_await.
        co_return OnlineIdIdentity{};
    }
    bool IsAvailable() const override { return false; }
};

std::shared_ptr<IOnlineIdAuthenticator> &Installed()
{
    static std::shared_ptr<IOnlineIdAuthenticator> installed;
    return installed;
}
} // namespace

IOnlineIdAuthenticator &OnlineIdAuthenticator()
{
    static NoPrompt none;
    // The reference does not share ownership; replacing the authenticator can end its life.
    if (auto &a = Installed()) return *a;
    return none;
}

void SetOnlineIdAuthenticator(std::shared_ptr<IOnlineIdAuthenticator> authenticator)
{
    Installed() = std::move(authenticator);
}

} // namespace platform::security
