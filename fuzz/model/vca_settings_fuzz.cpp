// Any text as the analytics settings a camera answers, read as the rule-set analytics' form and as the
// object-counting form: reading never fails, and the switches and numbers written and read again are
// the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/model/analytics/vca/xml/vca_xml_converter.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using vms_common::kova_core::DorskSettings;
    using vms_common::kova_core::PelmarVcaSettings;
    using vms_common::kova_core::VcaXmlConverter;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const VcaXmlConverter converter;

    PelmarVcaSettings vca;
    converter.parseVcaSettings(text, vca);
    PelmarVcaSettings vcaAgain;
    converter.parseVcaSettings(converter.writeVcaSettings(vca), vcaAgain);
    fuzzCheck(vcaAgain.enabled == vca.enabled && vcaAgain.edgeVcaEnabled == vca.edgeVcaEnabled &&
              vcaAgain.showDetectedObjects == vca.showDetectedObjects && vcaAgain.showAlarms == vca.showAlarms &&
              vcaAgain.framerateFactor == vca.framerateFactor);

    DorskSettings dorsk;
    converter.parseDorskSettings(text, dorsk);
    DorskSettings dorskAgain;
    converter.parseDorskSettings(converter.writeDorskSettings(dorsk), dorskAgain);
    fuzzCheck(dorskAgain.enabled == dorsk.enabled && dorskAgain.showAlarms == dorsk.showAlarms &&
              dorskAgain.framerateFactor == dorsk.framerateFactor && dorskAgain.debug == dorsk.debug);
    return 0;
}
