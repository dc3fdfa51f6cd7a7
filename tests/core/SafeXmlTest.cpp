/*
 * Checks the size-limited XML reader against the framework's own parser. Every document in the
 * accepted table must pass isSafeXmlDocument and parse, from a juce::String and from its raw UTF-8
 * bytes, into elements equivalent to juce::parseXML's result once that result's text is removed.
 * Every document in the refused table must fail the check and make parseXmlSafely return null. The
 * builders below make documents exactly at, or one past, the depth, attribute and element limits
 * in Vorn::XmlLimits. Two further tests pin the characters that numeric references with leading
 * zeros decode to, and the refusal of byte sequences that are not UTF-8.
 */
#include "files/SafeXml.h"

#include <gtest/gtest.h>

#include <string>

using Vorn::isSafeXmlDocument;
using Vorn::parseXmlSafely;

namespace
{

// Concatenates n copies of s; an n of zero or less gives an empty string.
std::string repeated (const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// `n` attributes with distinct names.
std::string attributes (int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += " x" + std::to_string (i) + "=\"1\"";
    return out;
}

std::string nested (int depth)
{
    // Opens depth elements and then closes them all, so the innermost element sits at exactly that
    // depth; nested (2) is <a><a></a></a>.
    return repeated ("<a>", depth) + repeated ("</a>", depth);
}

// One table row. The name becomes the test's suffix through the name lambdas of the
// instantiations, and the text holds the document as UTF-8 bytes.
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

// The framework's reading of a document without its text content, which the safe reader drops.
void removeText (juce::XmlElement& element)
{
    // Text children at this level are deleted before the function descends, so no text is left at
    // any depth.
    element.deleteAllTextElements();
    for (auto* child : element.getChildIterator())
        removeText (*child);
}

// Everything accepted is read into the same elements and attributes as the framework's reader
// reads it unchecked, from the text and from its UTF-8 bytes.
TEST_P (AcceptedXml, IsReadAsTheFrameworkReadsIt)
{
    // The row is used in both forms, decoded into a juce::String and as raw bytes, so both
    // parseXmlSafely overloads are compared against the same reference.
    const auto& bytes = GetParam().text;
    const juce::String text (juce::CharPointer_UTF8 (bytes.c_str()));
    ASSERT_TRUE (isSafeXmlDocument (text));
    const auto safe = parseXmlSafely (text);
    const auto fromBytes = parseXmlSafely (bytes.data(), bytes.size());
    const auto plain = juce::parseXML (text);
    ASSERT_NE (safe, nullptr);
    ASSERT_NE (fromBytes, nullptr);
    ASSERT_NE (plain, nullptr);
    // Text is stripped only from the framework's result, because the safe reader yields none.
    // isEquivalentTo with false also requires the attributes to be in the same order.
    removeText (*plain);
    EXPECT_TRUE (safe->isEquivalentTo (plain.get(), false));
    EXPECT_TRUE (fromBytes->isEquivalentTo (plain.get(), false));
}

// The rows at each limit (maxDepth levels, maxAttributesPerElement attributes, and a root with
// maxElements - 1 children, so maxElements elements in all) pair with the one-past rows in the
// refused table. Markup inside comments, instructions and CDATA must not count toward depth. A
// root followed by unclosed tags is still accepted.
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
        XmlCase{"EnoughAttributes", "<a" + attributes (Vorn::XmlLimits::maxAttributesPerElement) + "/>"},
        XmlCase{"EnoughElements", "<r>" + repeated ("<a/>", Vorn::XmlLimits::maxElements - 1) + "</r>"},
        XmlCase{"NumericReferencesWithLeadingZeros", "<Vorn a=\"&#00000066;&#x0000041;\"/>"},
        XmlCase{"ManyReferencesInOneAttribute", "<Vorn a=\"" + repeated ("x&#10;&amp;", 2000) + "\"/>"},
        XmlCase{"TrailingContentIsNotRead", "<a/><b><b><b>"}),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// Every row must be turned down both by the check and by the parser.
TEST_P (RefusedXml, IsRefusedBeforeParsing)
{
    const juce::String text (juce::CharPointer_UTF8 (GetParam().text.c_str()));
    EXPECT_FALSE (isSafeXmlDocument (text));
    EXPECT_EQ (parseXmlSafely (text), nullptr);
}

// The rows cover one past each accepted limit, document types and internal subsets, unknown
// entities, bare ampersands, numeric references that are zero or above 0x10FFFF (including ones
// behind leading zeros), markup hidden in attribute values, unterminated comments, CDATA sections
// and instructions, and malformed names. DeepAmongSiblings nests 40 levels under a root that
// already has 50 empty children.
INSTANTIATE_TEST_SUITE_P (
    Table, RefusedXml,
    ::testing::Values (
        XmlCase{"Empty", ""}, XmlCase{"Text", "hello"}, XmlCase{"OneTooDeep", nested (Vorn::XmlLimits::maxDepth + 1)},
        XmlCase{"VeryDeep", nested (300000)},
        XmlCase{"DeepAmongSiblings", "<r>" + repeated ("<a/>", 50) + nested (40) + "</r>"},
        XmlCase{"TooManyAttributes", "<a" + attributes (Vorn::XmlLimits::maxAttributesPerElement + 1) + "/>"},
        XmlCase{"TooManyElements", "<r>" + repeated ("<a/>", Vorn::XmlLimits::maxElements) + "</r>"},
        XmlCase{"AttributeGivenTwice", "<a x=\"1\" y=\"2\" x=\"3\"/>"},
        XmlCase{"NameStartingWithADigit", "<a><1b/></a>"}, XmlCase{"AttributeNameStartingWithADot", "<a .b=\"1\"/>"},
        XmlCase{"LeadingZerosBeforeZero", "<a>&#0000;</a>"},
        XmlCase{"LeadingZerosBeforeOutOfRange", "<a b=\"&#x000000110000;\"/>"},
        XmlCase{"HugeNumericReference", "<a b=\"&#99999999999999999999999999;\"/>"},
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

TEST (SafeXml, NumericReferencesWithLeadingZerosNameTheirCharacters)
{
    // Leading zeros leave the value unchanged. &#00000066; is B, &#x0000041; is A, decimal 10 is a
    // line feed, and the uppercase X form with many zeros is a, which together give "BA\na".
    const auto xml = parseXmlSafely (
        juce::String ("<Vorn a=\"&#00000066;&#x0000041;&#0000000010;&#X00000000000000000000000061;\"/>"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("a"), "BA\na");
}

TEST (SafeXml, BytesThatAreNotUtf8AreRefusedBeforeAnyConversion)
{
    // Each is well-formed XML but for one byte sequence inside an attribute.
    for (const std::string bad : {"\xff", "\xc3", "\x80", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82"})
    {
        // Each bad sequence is placed between x and y in an otherwise valid document, so the
        // refusal can come only from the encoding check.
        const auto doc = "<Vorn a=\"x" + bad + "y\"/>";
        EXPECT_FALSE (Vorn::isValidUtf8 (doc.data(), doc.size()));
        // The byte overload must return null without first converting the text to a juce::String.
        EXPECT_EQ (parseXmlSafely (doc.data(), doc.size()), nullptr);
    }

    // A valid document with multi-byte characters of two, three and four bytes must be accepted
    // and must reach the attribute unchanged.
    const std::string good = "<Vorn a=\"\xc3\xa9\xe2\x99\xaa\xf0\x9f\x8e\xb9\"/>";
    EXPECT_TRUE (Vorn::isValidUtf8 (good.data(), good.size()));
    const auto xml = parseXmlSafely (good.data(), good.size());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("a"),
               juce::String (juce::CharPointer_UTF8 ("\xc3\xa9\xe2\x99\xaa\xf0\x9f\x8e\xb9")));
}
