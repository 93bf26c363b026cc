// The About window and the version information behind it.

#include "About.h"

#include <gtest/gtest.h>

#include <ostream>

#include "Recordingview.h"

namespace {

TEST(VersionInfoTest, LookupPathWritesLanguageAndCodePageAsEightHexDigits) {
  EXPECT_EQ(StringFileInfoPath({0x0409, 0x04E4}, "ProductName"), "\\StringFileInfo\\040904e4\\ProductName");
  EXPECT_EQ(StringFileInfoPath({0x0007, 0x0000}, "FileVersion"), "\\StringFileInfo\\00070000\\FileVersion");
}

TEST(AboutTest, ShowsTheBuiltInProductAndVersionOnEveryActivation) {
  TAboutForm form;
  TRecordingView view;
  form.SetView(&view);
  for (int i = 0; i < 2; ++i) {
    form.FormActivate();
    EXPECT_EQ(view.Caption("Label2"), "Quarnel");
    EXPECT_EQ(view.Caption("Label4"), "Version " QUARNEL_TEST_VERSION);
  }
  EXPECT_TRUE(view.Messages.empty());
  EXPECT_EQ(view.Caption("Label1"), form.WebAddress());
  form.Label1Click();
  ASSERT_EQ(view.OpenedUrls.size(), 1u);
  EXPECT_EQ(view.OpenedUrls[0], "http://" + form.WebAddress());
}

// A version resource that fails at a chosen step.
struct TFakeResource : IVersionResource {
  bool HasPath = true;
  uint32_t Size = 100;
  bool Readable = true;
  bool HasTranslation = true;
  bool HasFileVersion = true;

  std::optional<std::string> ModuleFileName() const override {
    if (!HasPath) return std::nullopt;
    return std::string("/opt/quarnel/bin/quarnel");
  }
  uint32_t VersionInfoSize(const std::string& fileName) const override {
    EXPECT_EQ(fileName, "quarnel");  // asked under the file name alone
    return Size;
  }
  std::optional<TVersionBlock> VersionInfoBlock(const std::string&) const override {
    if (!Readable) return std::nullopt;
    TVersionBlock block;
    const TVersionTranslation t{0x0409, 0x04E4};
    if (HasTranslation) block.Translations.push_back(t);
    block.Values[StringFileInfoPath(t, "ProductName")] = "Quarnel";
    if (HasFileVersion) block.Values[StringFileInfoPath(t, "FileVersion")] = "2.6.0.32";
    return block;
  }
};

struct BrokenCase {
  const char* Name;
  void (*Break)(TFakeResource&);
  std::vector<QString> Messages;
  QString Product;
  QString Version;
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.Name; }

class BrokenVersionInfoTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenVersionInfoTest, EachFailingStepShowsItsMessageAndLeavesTheLabelsEmpty) {
  const BrokenCase& p = GetParam();
  auto resource = std::make_shared<TFakeResource>();
  p.Break(*resource);
  TAboutForm form;
  TRecordingView view;
  form.SetView(&view);
  form.SetVersionResource(resource);
  form.FormActivate();
  std::vector<QString> texts;
  for (const auto& m : view.Messages) {
    texts.push_back(m.Text);
    EXPECT_EQ(m.Caption, "ERROR");
    EXPECT_EQ(m.Buttons, static_cast<unsigned>(mbOK));
  }
  EXPECT_EQ(texts, p.Messages);
  EXPECT_EQ(view.Caption("Label2"), p.Product);
  EXPECT_EQ(view.Caption("Label4"), p.Version);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, BrokenVersionInfoTest,
    ::testing::Values(BrokenCase{"Complete", [](TFakeResource&) {}, {}, "Quarnel", "Version 2.6.0.32"},
                      BrokenCase{"NoExecutablePath",
                                 [](TFakeResource& r) { r.HasPath = false; },
                                 {"GetModuleFileName", "resource_data_", "resource_data_"},
                                 "",
                                 "Version "},
                      BrokenCase{"NoVersionInformation",
                                 [](TFakeResource& r) { r.Size = 0; },
                                 {"resource_size", "resource_data_", "resource_data_"},
                                 "",
                                 "Version "},
                      BrokenCase{"Unreadable",
                                 [](TFakeResource& r) { r.Readable = false; },
                                 {"GetFileVersionInfo", "resource_data_", "resource_data_"},
                                 "",
                                 "Version "},
                      BrokenCase{"NoTranslation",
                                 [](TFakeResource& r) { r.HasTranslation = false; },
                                 {"resource_data_", "resource_data_"},
                                 "",
                                 "Version "},
                      BrokenCase{"NoFileVersion",
                                 [](TFakeResource& r) { r.HasFileVersion = false; },
                                 {"VerQueryValue"},
                                 "Quarnel",
                                 "Version "}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
