#include "common/repositories/repositories_unit_of_work.h"

#include "common/marshalling/data_dict/data_dict_resources.h"
#include "common/repositories/repositories_repository.h"
#include "common/system/logger/logger_check.h"

namespace vms_common::unit_of_work {

UnitOfWork::UnitOfWork() : token_(std::make_shared<TokenResponse>())
{
}

UnitOfWork::~UnitOfWork() = default;

void UnitOfWork::reset()
{
    repositories_.clear();
    httpInfos_.clear();
    firstText_.clear();
    secondText_.clear();
    token_ = std::make_shared<TokenResponse>();
}

const std::string& UnitOfWork::text() const
{
    return firstText_;
}

void UnitOfWork::setText(const std::string& text)
{
    firstText_ = text;
}

std::shared_ptr<repositories::IRepository> UnitOfWork::getRepository(const std::string& name) const
{
    const auto found = repositories_.find(name);
    return found == repositories_.end() ? nullptr : found->second;
}

void UnitOfWork::setRepository(const std::shared_ptr<repositories::IRepository>& repository, const std::string& name)
{
    repositories_[name] = repository;
}

void UnitOfWork::removeRepository(const std::string& name)
{
    repositories_.erase(name);
}

HttpInfo UnitOfWork::getHttpInfo(const std::string& name) const
{
    return httpInfos_.get(name);
}

void UnitOfWork::setHttpInfo(const HttpInfo& info, const std::string& name)
{
    httpInfos_.set(name, info);
}

void UnitOfWork::removeHttpInfo(const std::string& name)
{
    httpInfos_.remove(name);
}

void UnitOfWork::setToken(const std::shared_ptr<TokenResponse>& source)
{
    VEXOR_CHECK_OR_RETURN(source != nullptr, );
    *token_ = *source;
}

}  // namespace vms_common::unit_of_work
