#include "tests/client_macros/plugin_api_fake.h"

#include "client/views/plugins/plugin_xml_reader.h"
#include "client/widgets/base/function_event.h"

#include <utility>

namespace client_macros_test {

PluginTestPoster::PluginTestPoster()
{
    setMessagePoster(this);
}

PluginTestPoster::~PluginTestPoster()
{
    setMessagePoster(nullptr);
}

bool PluginTestPoster::postObject(int code, const std::shared_ptr<void>& object, bool)
{
    if (code != 112 || object == nullptr) {
        return false;
    }
    return postFunction(&receiver_, [object] { (*static_cast<const std::function<void()>*>(object.get()))(); });
}

FakePluginApi::FakePluginApi(std::map<std::string, Reply> replies)
    : replies_(std::move(replies)), worker_([this] { run(); })
{
}

FakePluginApi::~FakePluginApi()
{
    alive_->store(false);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void FakePluginApi::getPluginList(ListCallback onList)
{
    enqueue(Job{"/plugins", std::move(onList), nullptr});
}

void FakePluginApi::getPluginSettings(const std::string& path, SettingsCallback onSettings)
{
    enqueue(Job{path, nullptr, std::move(onSettings)});
}

std::vector<std::string> FakePluginApi::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return served_;
}

void FakePluginApi::enqueue(Job job)
{
    calls_.fetch_add(1);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void FakePluginApi::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
            served_.push_back(job.path);
        }
        serve(job);
    }
}

void FakePluginApi::serve(const Job& job)
{
    const auto reply = replies_.find(job.path);
    if (reply == replies_.end() || reply->second.status != 200) {
        return;
    }
    pugi::xml_document document;
    parsePluginReply(reply->second.body, document);
    std::function<void()> deliver;
    if (job.onList) {
        reflect::PluginList list;
        XmlDeserializer::deserialize(document, list);
        deliver = [onList = job.onList, list = std::move(list)] { onList(list); };
    } else {
        deliver = [onSettings = job.onSettings, settings = readPluginSettingsReply(document)] { onSettings(settings); };
    }
    auto posted = std::make_shared<std::function<void()>>(
        [alive = alive_, delivered = &delivered_, deliver = std::move(deliver)] {
            if (!alive->load()) {
                return;
            }
            delivered->fetch_add(1);
            deliver();
        });
    postObject(112, posted);
}

}  // namespace client_macros_test
