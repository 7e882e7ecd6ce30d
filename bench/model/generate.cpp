/*
 * Writes the XML model files for the build benchmarks into an existing folder and returns the path
 * of the top file to load. WriteRing writes one basic "stage" module with two places and two
 * transitions, then a composite of n instances of it linked in a ring. WriteNested writes a basic
 * module with the same net under the port names shared by all levels, then one wrapper file per
 * level, each holding the level below, and a top file that loops the chain's outputs back into its
 * inputs. Existing files of the same names are overwritten.
 */
#include "generate.h"

#include <fstream>

namespace quvo::model::bench {

std::string WriteRing(const std::string& folder, int n) {
  // The basic module is the same for every n and is written first, under the type name that every
  // ring instance refers to; the temporary stream closes at the end of the statement.
  std::ofstream(folder + "/stage.xml") << R"(<?xml version="1.0"?>
<FBType Name="stage">
  <InterfaceList>
    <EventInputs><Event Name="take" LocNum="1"/></EventInputs>
    <EventOutputs><Event Name="pass" LocNum="1"/></EventOutputs>
    <InputVars><VarDeclaration Name="prev_busy" LocNum="1"/></InputVars>
    <OutputVars><VarDeclaration Name="busy" LocNum="1"/></OutputVars>
  </InterfaceList>
  <SNS>
    <place Name="idle" LocNum="1" Mark="1" Capacity="1" Clock="0"/>
    <place Name="work" LocNum="2" Mark="0" Capacity="1" Clock="0"/>
    <trans Name="start" LocNum="1" Type="AND"/>
    <trans Name="finish" LocNum="2"/>
    <arc StartPoint="idle" EndPoint="start"/>
    <arc StartPoint="start" EndPoint="work"/>
    <arc StartPoint="work" EndPoint="finish" TimeValue="[1;3]"/>
    <arc StartPoint="finish" EndPoint="idle"/>
    <evarc StartPoint="take" EndPoint="start"/>
    <evarc StartPoint="finish" EndPoint="pass"/>
    <condarc StartPoint="prev_busy" EndPoint="finish"/>
    <condarc StartPoint="work" EndPoint="busy"/>
  </SNS>
</FBType>
)";
  std::string file = folder + "/ring" + std::to_string(n) + ".xml";
  std::ofstream out(file);
  out << "<?xml version=\"1.0\"?>\n<FBType Name=\"ring" << n << "\">\n<ModuleNetwork>\n";
  for (int i = 0; i < n; ++i) out << "<ModuleInstance Name=\"s" << i << "\" Type=\"stage\"/>\n";
  out << "<EventConnections>\n";
  // (i + 1) % n wraps the last stage onto the first: for n = 3, s2.pass goes to s0.take, so every
  // stage has exactly one predecessor.
  for (int i = 0; i < n; ++i)
    out << "<Connection Source=\"s" << i << ".pass\" Destination=\"s" << (i + 1) % n << ".take\"/>\n";
  out << "</EventConnections>\n<DataConnections>\n";
  // The data connections follow the same ring, so each stage's prev_busy reads its predecessor's
  // busy.
  for (int i = 0; i < n; ++i)
    out << "<Connection Source=\"s" << i << ".busy\" Destination=\"s" << (i + 1) % n << ".prev_busy\"/>\n";
  out << "</DataConnections>\n</ModuleNetwork>\n</FBType>\n";
  return file;
}

std::string WriteNested(const std::string& folder, int depth) {
  const char* ports = R"(  <InterfaceList>
    <EventInputs><Event Name="go" LocNum="1"/></EventInputs>
    <EventOutputs><Event Name="done" LocNum="1"/></EventOutputs>
    <InputVars><VarDeclaration Name="ci" LocNum="1"/></InputVars>
    <OutputVars><VarDeclaration Name="co" LocNum="1"/></OutputVars>
  </InterfaceList>
)";
  std::ofstream(folder + "/level0.xml") << "<?xml version=\"1.0\"?>\n<FBType Name=\"level0\">\n" << ports << R"(  <SNS>
    <place Name="idle" LocNum="1" Mark="1" Capacity="1" Clock="0"/>
    <place Name="work" LocNum="2" Mark="0" Capacity="1" Clock="0"/>
    <trans Name="start" LocNum="1" Type="AND"/>
    <trans Name="finish" LocNum="2"/>
    <arc StartPoint="idle" EndPoint="start"/>
    <arc StartPoint="start" EndPoint="work"/>
    <arc StartPoint="work" EndPoint="finish" TimeValue="[1;3]"/>
    <arc StartPoint="finish" EndPoint="idle"/>
    <evarc StartPoint="go" EndPoint="start"/>
    <evarc StartPoint="finish" EndPoint="done"/>
    <condarc StartPoint="ci" EndPoint="finish"/>
    <condarc StartPoint="work" EndPoint="co"/>
  </SNS>
</FBType>
)";
  // Level k holds one instance named "i" of level k-1. For depth 3 this writes level1 and level2,
  // and nest3 wraps level2. For depth 1 the loop is skipped and nest1 wraps level0 directly.
  for (int k = 1; k < depth; ++k) {
    std::ofstream out(folder + "/level" + std::to_string(k) + ".xml");
    out << "<?xml version=\"1.0\"?>\n<FBType Name=\"level" << k << "\">\n" << ports << "<ModuleNetwork>\n"
        << "<ModuleInstance Name=\"i\" Type=\"level" << k - 1 << "\"/>\n"
        << "<EventConnections><Connection Source=\"go\" Destination=\"i.go\"/>"
        << "<Connection Source=\"i.done\" Destination=\"done\"/></EventConnections>\n"
        << "<DataConnections><Connection Source=\"ci\" Destination=\"i.ci\"/>"
        << "<Connection Source=\"i.co\" Destination=\"co\"/></DataConnections>\n"
        << "</ModuleNetwork>\n</FBType>\n";
  }
  std::string file = folder + "/nest" + std::to_string(depth) + ".xml";
  std::ofstream out(file);
  // The top level feeds done back into go and co back into ci. The flattened net therefore keeps
  // only level0's two places, which is the count build_bench checks.
  out << "<?xml version=\"1.0\"?>\n<FBType Name=\"nest" << depth << "\">\n<ModuleNetwork>\n"
      << "<ModuleInstance Name=\"i\" Type=\"level" << depth - 1 << "\"/>\n"
      << "<EventConnections><Connection Source=\"i.done\" Destination=\"i.go\"/></EventConnections>\n"
      << "<DataConnections><Connection Source=\"i.co\" Destination=\"i.ci\"/></DataConnections>\n"
      << "</ModuleNetwork>\n</FBType>\n";
  return file;
}

}  // namespace quvo::model::bench
