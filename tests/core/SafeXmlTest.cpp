#include "SafeFileRead.h"
#include "SafeXml.h"

#include <gtest/gtest.h>

#include <string>

using Vorn::isSafeXmlDocument;
using Vorn::parseXmlSafely;

namespace
{

std::string repeated (const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

std::string nested (int depth)
{
    return repeated ("<a>", depth) + repeated ("</a>", depth);
}

struct XmlCase
{
    const char* name;
    std::string text;
};

class AcceptedXml : public ::testing::TestWithParam<XmlCase>
{
};

class RefusedXml : public ::testing::TestWithParam<XmlCase>
{
};

} // namespace

// Everything accepted is read by the framework's reader exactly as it reads it unchecked.
TEST_P (AcceptedXml, IsReadAsTheFrameworkReadsIt)
{
    const juce::String text (juce::CharPointer_UTF8 (GetParam().text.c_str()));
    ASSERT_TRUE (isSafeXmlDocument (text));
    const auto safe = parseXmlSafely (text);
    const auto plain = juce::parseXML (text);
    ASSERT_NE (safe, nullptr);
    ASSERT_NE (plain, nullptr);
    EXPECT_TRUE (safe->isEquivalentTo (plain.get(), false));
}

INSTANTIATE_TEST_SUITE_P (
    Table, AcceptedXml,
    ::testing::Values (
        XmlCase{"Minimal", "<Vorn/>"},
        XmlCase{
            "DeclarationAndSingleLine",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Vorn program=\"0\"><PARAM id=\"p1\" value=\"0.5\"/></Vorn>"},
        XmlCase{"CrLfAndWrappedAttributes",
                "<?xml version=\"1.0\"?>\r\n\r\n<Vorn a=\"1\"\r\n      b='2'>\r\n  <PARAM id=\"x\"/>\r\n</Vorn>\r\n"},
        XmlCase{"CommentsAndInstructions",
                "<!-- c --><?pi x?><Vorn><!-- <a><a> --><?pi <a> ?><b/></Vorn><!-- after -->"},
        XmlCase{"CData", "<Vorn><![CDATA[<a><a><a>]]><b/></Vorn>"},
        XmlCase{"References", "<Vorn n=\"&amp;&lt;&gt;&quot;&apos;&#10;&#x41;&AMP;\">t &amp; &#233;</Vorn>"},
        XmlCase{"QuotesOfTheOtherKindInside", "<Vorn a=\"it's\" b='say \"hi\"'/>"},
        XmlCase{"UnicodeText", "<Vorn name=\"Ünïcødé ♪\">ß</Vorn>"},
        XmlCase{"AtTheDepthLimit", nested (Vorn::XmlLimits::maxDepth)},
        XmlCase{"EnoughAttributes", "<a" + repeated (" x=\"1\"", Vorn::XmlLimits::maxAttributesPerElement) + "/>"},
        XmlCase{"TrailingContentIsNotRead", "<a/><b><b><b>"}),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_P (RefusedXml, IsRefusedBeforeParsing)
{
    const juce::String text (juce::CharPointer_UTF8 (GetParam().text.c_str()));
    EXPECT_FALSE (isSafeXmlDocument (text));
    EXPECT_EQ (parseXmlSafely (text), nullptr);
}

INSTANTIATE_TEST_SUITE_P (
    Table, RefusedXml,
    ::testing::Values (
        XmlCase{"Empty", ""}, XmlCase{"Text", "hello"}, XmlCase{"OneTooDeep", nested (Vorn::XmlLimits::maxDepth + 1)},
        XmlCase{"VeryDeep", nested (300000)},
        XmlCase{"DeepAmongSiblings", "<r>" + repeated ("<a/>", 50) + nested (40) + "</r>"},
        XmlCase{"TooManyAttributes", "<a" + repeated (" x=\"1\"", Vorn::XmlLimits::maxAttributesPerElement + 1) + "/>"},
        XmlCase{"DocumentType", "<!DOCTYPE a SYSTEM \"/dev/zero\"><a>&e;</a>"},
        XmlCase{"InternalSubset", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>"}, XmlCase{"UnknownEntity", "<a>&e;</a>"},
        XmlCase{"EntityNamedLikeMarkup", "<a>&<b><b>;</a>"}, XmlCase{"BareAmpersand", "<a n=\"a & b\"/>"},
        XmlCase{"NumericReferenceOutOfRange", "<a>&#x110000;</a>"}, XmlCase{"NumericReferenceZero", "<a>&#0;</a>"},
        XmlCase{"UnquotedAttributeHidingNesting", "<r><a b=x\">" + nested (100) + "\"</a></r>"},
        XmlCase{"LessThanInAttribute", "<a b=\"<c>\"/>"},
        XmlCase{"SlashCloseInsideQuotes", "<r>" + repeated ("<a x=\"/>\">", 40) + "</r>"},
        XmlCase{"Unclosed", "<a><b></b>"}, XmlCase{"UnterminatedComment", "<a><!-- </a>"},
        XmlCase{"UnterminatedCData", "<a><![CDATA[ </a>"},
        XmlCase{"UnterminatedInstruction", "<?xml version=\"1.0\" <a/>"}, XmlCase{"SpaceBeforeTagName", "< a/>"},
        XmlCase{"NonAsciiTagName", "<é/>"}, XmlCase{"MissingEquals", "<a b \"1\"/>"}),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
// Reading a file's bytes with a cap

TEST (ReadFileBytes, ReadsUpToTheCapAndRefusesMore)
{
    const juce::TemporaryFile temp;
    const auto& file = temp.getFile();
    ASSERT_TRUE (file.replaceWithText ("0123456789"));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (Vorn::readFileBytes (file, 10, bytes));
    EXPECT_EQ (bytes.toString(), "0123456789");

    juce::MemoryBlock untouched ("keep", 4);
    EXPECT_FALSE (Vorn::readFileBytes (file, 9, untouched));
    EXPECT_EQ (untouched.toString(), "keep");

    ASSERT_TRUE (file.replaceWithText (""));
    EXPECT_TRUE (Vorn::readFileBytes (file, 10, bytes));
    EXPECT_EQ (bytes.getSize(), 0u);
}

TEST (ReadFileBytes, RefusesFoldersMissingFilesAndEndlessDevices)
{
    juce::MemoryBlock bytes;
    EXPECT_FALSE (Vorn::readFileBytes (juce::File::getSpecialLocation (juce::File::tempDirectory), 100, bytes));
    EXPECT_FALSE (Vorn::readFileBytes (
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-such-vorn-file"), 100, bytes));
#if JUCE_LINUX || JUCE_MAC
    EXPECT_FALSE (Vorn::readFileBytes (juce::File ("/dev/zero"), 1 << 20, bytes));
#endif
}
