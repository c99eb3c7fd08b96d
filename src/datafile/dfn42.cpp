// ANSI N42.42 XML spectra, read with pugixml. N42.42-2011: RadInstrumentData
// holds EnergyCalibration elements (CoefficientValues) and RadMeasurement
// elements (StartDateTime, RealTimeDuration) with their Spectrum elements
// (energyCalibrationReference, LiveTimeDuration, ChannelData, optionally
// compressionCode="CountedZeroes": "0 n" stands for n channels of 0).
// N42.42-2006: N42InstrumentData, Measurement, Spectrum with LiveTime,
// RealTime, StartTime, Calibration Type="Energy" (Equation, Coefficients) and
// ChannelData (Compression="CountedZeroes"). The first spectrum that has
// channel data is read; elements are matched by their local names, so any
// namespace prefix does.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "datafile/datafile.h"
#include "datafile/datafile_impl.h"
#include "util/trace.h"

namespace hv {
namespace {

using df::Fail;

std::string_view Local(const char* cName) {
  std::string_view c(cName);
  const std::size_t i = c.rfind(':');
  return i == std::string_view::npos ? c : c.substr(i + 1);
}

pugi::xml_node Child(pugi::xml_node n, std::string_view cName) {
  for (pugi::xml_node c : n.children())
    if (c.type() == pugi::node_element && Local(c.name()) == cName) return c;
  return {};
}

// The first element of that local name below n, in document order.
pugi::xml_node Find(pugi::xml_node n, std::string_view cName) {
  for (pugi::xml_node c : n.children()) {
    if (c.type() != pugi::node_element) continue;
    if (Local(c.name()) == cName) return c;
    if (pugi::xml_node d = Find(c, cName)) return d;
  }
  return {};
}

std::string_view Attr(pugi::xml_node n, std::string_view cName) {
  for (pugi::xml_attribute a : n.attributes())
    if (Local(a.name()) == cName) return a.value();
  return {};
}

// The line of a byte offset, for messages.
long LineOf(std::string_view cText, std::size_t iOff) {
  long n = 1;
  for (std::size_t i = 0; i < iOff && i < cText.size(); ++i)
    if (cText[i] == '\n') ++n;
  return n;
}

// "2013-10-11T10:30:10", fractions, a zone or " PM" after it.
std::string IsoStart(std::string_view c) {
  c = df::Trim(c);
  int iY = 0, iMo = 0, iD = 0, iH = 0, iMin = 0;
  double dS = 0;
  const std::string cText(c);
  char cAmPm[3] = {0, 0, 0};
  const int n = std::sscanf(cText.c_str(), "%d-%d-%dT%d:%d:%lf %2[AaPp]", &iY, &iMo, &iD, &iH,
                            &iMin, &dS, cAmPm);
  if (n < 6) return {};
  if (n == 7) {
    const bool bPm = cAmPm[0] == 'P' || cAmPm[0] == 'p';
    if (iH < 1 || iH > 12) return {};
    iH = iH % 12 + (bPm ? 12 : 0);
  }
  return df::IsoTime(iY, iMo, iD, iH, iMin, dS);
}

int Numbers(std::string_view c, std::vector<double>& dOut, bool bCal) {
  dOut.clear();
  std::size_t i = 0;
  while (i < c.size()) {
    while (i < c.size() && df::IsSpace(c[i])) ++i;
    if (i == c.size()) break;
    std::size_t j = i;
    while (j < c.size() && !df::IsSpace(c[j])) ++j;
    double d = 0;
    if (!(bCal ? df::ToCalValue(c.substr(i, j - i), d) : df::ToDouble(c.substr(i, j - i), d)))
      return static_cast<int>(i);
    dOut.push_back(d);
    i = j;
  }
  return -1;
}

}  // namespace

int DfReadN42(std::string_view cText, SDFDATA& sOut, SDFMSG& sMsg, int iFlags) {
  TraceScope sTr("datafile(DfReadN42)", iFlags);
  pugi::xml_document sDoc;
  const pugi::xml_parse_result sRes =
      sDoc.load_buffer(cText.data(), cText.size(), pugi::parse_default, pugi::encoding_auto);
  if (!sRes)
    return Fail(sMsg, kDfErrXml, LineOf(cText, static_cast<std::size_t>(sRes.offset)),
                sRes.description());
  pugi::xml_node sRoot = sDoc.document_element();
  const std::string_view cRoot = Local(sRoot.name());
  const bool b2006 = cRoot == "N42InstrumentData";
  if (cRoot != "RadInstrumentData" && !b2006)
    return Fail(
        sMsg, kDfErrXml, 0,
        "RadInstrumentData or N42InstrumentData expected, " + std::string(cRoot) + " found");
  SDFDATA s;
  s.cFormat = b2006 ? "ANSI N42.42-2006" : "ANSI N42.42-2011";

  // The spectra that have channel data; the first is read.
  pugi::xml_node sSpec, sMeas;
  int nSpec = 0;
  const char* cMeasName = b2006 ? "Measurement" : "RadMeasurement";
  for (pugi::xml_node m = Find(sRoot, cMeasName); m; m = m.next_sibling()) {
    if (m.type() != pugi::node_element || Local(m.name()) != cMeasName) continue;
    for (pugi::xml_node sp : m.children()) {
      if (sp.type() != pugi::node_element || Local(sp.name()) != "Spectrum" ||
          !Child(sp, "ChannelData"))
        continue;
      if (nSpec++ == 0) {
        sSpec = sp;
        sMeas = m;
      }
    }
  }
  if (!sSpec) {  // a 2006 file may hold its spectrum without a measurement
    sSpec = Find(sRoot, "Spectrum");
    if (sSpec && Child(sSpec, "ChannelData"))
      nSpec = 1;
    else
      return Fail(sMsg, kDfErrNoData, 0, "no Spectrum with ChannelData");
    sMeas = sSpec.parent();
  }
  if (nSpec > 1)
    s.cNote.push_back(std::to_string(nSpec) + " spectra in the file: the first (" +
                      std::string(Attr(sSpec, "id")) + ") read");

  // Counts.
  pugi::xml_node sData = Child(sSpec, "ChannelData");
  const long iDataLine = LineOf(cText, static_cast<std::size_t>(sData.offset_debug()));
  std::vector<double> dRaw;
  if (int iBad = Numbers(sData.child_value(), dRaw, false); iBad >= 0) {
    const std::string_view c(sData.child_value());
    std::string_view w[1];
    (void)df::Fields(c.substr(static_cast<std::size_t>(iBad)), w, 1);
    return Fail(sMsg, kDfErrNumber, iDataLine, std::string(w[0]));
  }
  std::string_view cComp = Attr(sData, b2006 ? "Compression" : "compressionCode");
  if (cComp.empty()) cComp = Attr(sData, b2006 ? "compressionCode" : "Compression");
  if (cComp == "CountedZeroes") {
    for (std::size_t i = 0; i < dRaw.size(); ++i) {
      if (dRaw[i] != 0) {
        s.dCounts.push_back(dRaw[i]);
        continue;
      }
      if (i + 1 == dRaw.size())
        return Fail(sMsg, kDfErrTruncated, iDataLine, "a 0 without its count of zeroes at the end");
      const double dN = dRaw[++i];
      if (dN < 1 || dN != std::floor(dN) || s.dCounts.size() + dN > (1 << 26))
        return Fail(sMsg, kDfErrRange, iDataLine, "count of zeroes " + df::Num(dN));
      s.dCounts.insert(s.dCounts.end(), static_cast<std::size_t>(dN), 0.0);
    }
  } else if (cComp.empty() || cComp == "None") {
    s.dCounts = std::move(dRaw);
  } else {
    return Fail(sMsg, kDfErrSyntax, iDataLine, "compression " + std::string(cComp));
  }
  if (s.dCounts.empty()) return Fail(sMsg, kDfErrNoData, iDataLine, "no channels");
  if (std::string_view cN = Attr(sData, "numberOfChannels"); !cN.empty()) {
    double dN = 0;
    if (!df::ToDouble(cN, dN) || dN != static_cast<double>(s.dCounts.size()))
      return Fail(
          sMsg, kDfErrChannels, iDataLine,
          std::string(cN) + " channels declared, " + std::to_string(s.dCounts.size()) + " there");
  }

  // Times.
  auto Duration = [&](pugi::xml_node n, double& d, const char* cWhat) {
    if (!n) return;
    if (!df::IsoDuration(n.child_value(), d)) {
      d = kDfUnset;
      s.cNote.push_back(std::string(cWhat) + " '" + n.child_value() + "' not understood");
    }
  };
  pugi::xml_node sStart;
  if (b2006) {
    Duration(Child(sSpec, "LiveTime"), s.dLive, "live time");
    Duration(Child(sSpec, "RealTime"), s.dReal, "real time");
    sStart = Child(sSpec, "StartTime");
  } else {
    Duration(Child(sSpec, "LiveTimeDuration"), s.dLive, "live time");
    pugi::xml_node sReal = Child(sSpec, "RealTimeDuration");
    Duration(sReal ? sReal : Child(sMeas, "RealTimeDuration"), s.dReal, "real time");
    sStart = Child(sMeas, "StartDateTime");
  }
  if (sStart) {
    s.cStart = IsoStart(sStart.child_value());
    if (s.cStart.empty())
      s.cNote.push_back(std::string("start time '") + sStart.child_value() + "' not understood");
  }
  if (pugi::xml_node r = Child(sSpec, "Remark")) s.cSample = df::Trim(r.child_value());
  if (s.cSample.empty())
    if (pugi::xml_node r = Child(sMeas, "Remark")) s.cSample = df::Trim(r.child_value());

  // Energy calibration.
  pugi::xml_node sCoef;
  if (b2006) {
    for (pugi::xml_node c : sSpec.children())
      if (Local(c.name()) == "Calibration" && Attr(c, "Type") == "Energy")
        sCoef = Child(Child(c, "Equation"), "Coefficients");
    if (!sCoef)
      for (pugi::xml_node c = Find(sRoot, "Calibration"); c; c = c.next_sibling())
        if (Local(c.name()) == "Calibration" && Attr(c, "Type") == "Energy") {
          sCoef = Child(Child(c, "Equation"), "Coefficients");
          break;
        }
  } else {
    const std::string_view cRef = Attr(sSpec, "energyCalibrationReference");
    for (pugi::xml_node c : sRoot.children())
      if (Local(c.name()) == "EnergyCalibration" && (cRef.empty() || Attr(c, "id") == cRef)) {
        sCoef = Child(c, "CoefficientValues");
        if (!sCoef)
          s.cNote.push_back("energy calibration " + std::string(Attr(c, "id")) +
                            " is not a polynomial: not read");
        break;
      }
  }
  long iCalLine = 0;
  if (sCoef) {
    iCalLine = LineOf(cText, static_cast<std::size_t>(sCoef.offset_debug()));
    if (int iBad = Numbers(sCoef.child_value(), s.dCal, true); iBad >= 0)
      return Fail(sMsg, kDfErrNumber, iCalLine, sCoef.child_value());
  }
  if (int iRc = df::SpectrumFinish(s, sMsg, iCalLine, -1); iRc != 0) return iRc;
  sOut = std::move(s);
  return 0;
}

}  // namespace hv
