#include "client/views/rest/rest_operator_name.h"

#include "common/http/login/http_current_login.h"

std::string currentOperatorName()
{
    return CurrentLogin::instance().get().userName;
}
