#include "client/views/rest/rest_user_scheme_interface.h"

#include <utility>

namespace {

UserSchemeServiceMaker& restUserSchemeMaker()
{
    static UserSchemeServiceMaker maker;
    return maker;
}

}  // namespace

void setUserSchemeServiceMaker(UserSchemeServiceMaker maker)
{
    restUserSchemeMaker() = std::move(maker);
}

std::shared_ptr<IUserSchemeService> makeUserSchemeService(vms_common::rest_collection::Client& client,
                                                          QObject* receiver)
{
    const UserSchemeServiceMaker& maker = restUserSchemeMaker();
    return maker ? maker(client, receiver) : nullptr;
}
