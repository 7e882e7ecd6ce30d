// libFuzzer target for the module-file reader: parse, read the net, connect, add hidden
// arcs, check duplicates and write the SNS text. Every outcome must be an error entry or a ModelException.
#include <cstddef>
#include <cstdint>

#include "model/nces.h"
#include "model/xmlread.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quvo::model;
  ModelContext ctx("/nonexistent");
  try {
    XmlDoc doc = ParseXmlText(reinterpret_cast<const char*>(data), size, "fuzz.xml", true);
    auto net = TNCES::FromDocument(ctx, *doc, "fuzz.xml");
    net->CheckDuplicateElements();
    net->AddHiddenArcs();
    net->Process();
    net->CheckDuplicateConditionArcsDestinations();
    (void)net->SNSText();
  } catch (const ModelException&) {
  }
  return 0;
}
