// Plays every factory patch offline and measures it, so the bank can be heard and seen without a
// host, and sets the patches' trims so that they all play equally loud at the default volume.
//
//   vorn_render_factory <source> <output folder>
//       plays the bank made from <source> (tools/factory_patches.txt), prints each patch's
//       loudness and peak, and writes one WAV per patch and factory_sheet.png (a labelled
//       spectrogram of every patch) into <output folder>
//   vorn_render_factory <source> <output folder> --trims <assets folder>
//       the same, then writes the measured trims into <source>, regenerates factory.csv and
//       trims_factory.txt in <assets folder> from it, and plays and writes the bank again with
//       the new trims
//
// Each patch plays the phrase of FactoryRender.cpp that suits its name, at 48 kHz through a fresh
// processor. Loudness is the gated, K-weighted measure of FactoryRender.h, taken on the output
// before its tanh saturation; the trim moves it to the common target. The 64 copies of the
// default sound share one trim, the one that brings their mean loudness to the target.

#include "FactoryRender.h"
#include "FactorySource.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <iostream>
#include <thread>

namespace
{

constexpr int firstCopy = 64; // index of "(Copy 63) Default", the first of the copies

int fail (const juce::String& message)
{
    std::cerr << message << std::endl;
    return 1;
}

struct Measured
{
    double loudness = 0.0; // LUFS of the output before saturation
    float peak = 0.0f;     // peak before saturation
    bool finite = true;
};

std::vector<float> beforeSaturation (const std::vector<float>& output)
{
    std::vector<float> linear (output.size());

    for (size_t i = 0; i < output.size(); ++i)
        linear[i] = std::atanh (juce::jlimit (-0.9999999f, 0.9999999f, output[i]));

    return linear;
}

Measured measure (const VornRender::Rendering& r)
{
    Measured m;
    m.finite = VornRender::allFinite (r.samples);
    m.loudness = VornRender::loudness (beforeSaturation (r.samples), VornRender::renderRate);
    m.peak = VornRender::peakBeforeSaturation (r.samples);
    return m;
}

bool buildBank (const juce::String& source, Vorn::Bank& bank, VornArt::FactoryTexts& texts)
{
    juce::String error;

    if (!VornArt::buildFactoryTexts (source, texts, error))
    {
        std::cerr << error << std::endl;
        return false;
    }

    bank = Vorn::readBankTexts ("Factory source", texts.factoryCsv.toRawUTF8(), texts.factoryCsv.getNumBytesAsUTF8(),
                                texts.trimsText.toRawUTF8(), texts.trimsText.getNumBytesAsUTF8());
    return (int)bank.patches.size() == VornArt::factoryPatchCount;
}

// The source with one "trim = " line per patch, right after its "patch:" line.
juce::String withTrims (const juce::String& source, const std::vector<float>& trims)
{
    juce::StringArray out;
    size_t patch = 0;

    for (const auto& line : juce::StringArray::fromLines (source))
    {
        const auto t = line.trim();

        if (t.upToFirstOccurrenceOf ("=", false, false).trim().equalsIgnoreCase ("trim"))
            continue;

        out.add (line);

        if (t.startsWith ("patch:") && patch < trims.size())
        {
            char text[32];
            std::snprintf (text, sizeof (text), "trim = %.3f", (double)trims[patch++]);
            out.add (text);
        }
    }

    return out.joinIntoString ("\n") + "\n";
}

int threadCount()
{
    if (const auto forced = juce::SystemStats::getEnvironmentVariable ("VORN_RENDER_THREADS", {}).getIntValue();
        forced > 0)
        return forced;

    return (int)juce::jlimit (1u, 16u, std::thread::hardware_concurrency());
}

//==============================================================================
// Pictures and sound files

juce::Colour heat (float x) // 0..1, dark to bright
{
    x = juce::jlimit (0.0f, 1.0f, x);
    const juce::Colour stops[] = {juce::Colour (0xff000000), juce::Colour (0xff1b0c4a), juce::Colour (0xff7a1d6e),
                                  juce::Colour (0xffd8434e), juce::Colour (0xfffba43c), juce::Colour (0xfffcfdbf)};
    const float pos = x * 5.0f;
    const int i = juce::jmin (4, (int)pos);
    return stops[i].interpolatedWith (stops[i + 1], pos - (float)i);
}

// A spectrogram of the output: time left to right over the whole render, frequency upwards on a
// log scale from 30 Hz to 20 kHz, level from -110 to -10 dB of full scale.
juce::Image spectrogram (const std::vector<float>& samples, int width, int height)
{
    constexpr int order = 11;
    constexpr int size = 1 << order;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window ((size_t)size, juce::dsp::WindowingFunction<float>::hann, false);
    juce::Image image (juce::Image::RGB, width, height, true);
    std::vector<float> frame ((size_t)(2 * size));
    const double nyquist = VornRender::renderRate * 0.5;
    const float reference = (float)size * 0.25f; // a full-scale sine's peak bin after the Hann window

    for (int x = 0; x < width; ++x)
    {
        const auto centre = (long)((double)x / width * (double)samples.size());
        std::fill (frame.begin(), frame.end(), 0.0f);

        for (int i = 0; i < size; ++i)
        {
            const long s = centre - size / 2 + i;
            frame[(size_t)i] = s >= 0 && s < (long)samples.size() ? samples[(size_t)s] : 0.0f;
        }

        window.multiplyWithWindowingTable (frame.data(), (size_t)size);
        fft.performFrequencyOnlyForwardTransform (frame.data(), true);

        for (int y = 0; y < height; ++y)
        {
            const double f = 30.0 * std::pow (20000.0 / 30.0, (double)(height - 1 - y) / (height - 1));
            const double lowerF = 30.0 * std::pow (20000.0 / 30.0, (double)(height - y) / (height - 1));
            const int b0 = juce::jlimit (1, size / 2 - 1, (int)(f / nyquist * size / 2));
            const int b1 = juce::jlimit (b0, size / 2 - 1, (int)(lowerF / nyquist * size / 2));
            float mag = 0.0f;

            for (int b = b0; b <= b1; ++b)
                mag = std::max (mag, frame[(size_t)b]);

            const float db = juce::Decibels::gainToDecibels (mag / reference, -200.0f);
            image.setPixelAt (x, y, heat ((db + 110.0f) / 100.0f));
        }
    }

    return image;
}

bool writeSheet (const std::vector<VornRender::Rendering>& renders, const std::vector<Measured>& measured,
                 const juce::File& file)
{
    constexpr int columns = 8, panelW = 236, panelH = 112, labelH = 30, gap = 6;
    const int rows = ((int)renders.size() + columns - 1) / columns;
    juce::Image sheet (juce::Image::RGB, columns * (panelW + gap) + gap, rows * (panelH + labelH + gap) + gap, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff202020));

    for (size_t i = 0; i < renders.size(); ++i)
    {
        const int x = gap + (int)(i % columns) * (panelW + gap);
        const int y = gap + (int)(i / columns) * (panelH + labelH + gap);
        const auto& r = renders[i];
        const auto& m = measured[i];

        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        g.drawText (juce::String ((int)i + 1) + "  " + r.name, x, y, panelW, 14, juce::Justification::centredLeft);
        g.setFont (juce::Font (11.0f));
        g.setColour (juce::Colours::lightgrey);
        const auto seconds = (double)r.samples.size() / VornRender::renderRate;
        g.drawText (juce::String (r.kind) + ", " + juce::String (seconds, 1) + " s, " + juce::String (m.loudness, 1) +
                        " LUFS, peak " + juce::String (m.peak, 2),
                    x, y + 14, panelW, 14, juce::Justification::centredLeft);
        g.drawImageAt (spectrogram (r.samples, panelW, panelH), x, y + labelH);
    }

    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (sheet, out);
}

bool writeWav (const std::vector<float>& samples, const juce::File& file)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (!stream->openedOk())
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), VornRender::renderRate, 1, 24, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now
    const float* channels[] = {samples.data()};
    return writer->writeFromFloatArrays (channels, 1, (int)samples.size());
}

//==============================================================================

std::vector<Measured> playAndReport (const Vorn::Bank& bank, std::vector<VornRender::Rendering>& renders)
{
    renders = VornRender::renderPrograms ((int)bank.patches.size(), &bank, threadCount());
    std::vector<Measured> measured;
    double lowest = 1e9, highest = -1e9;
    float worstPeak = 0.0f;

    for (size_t i = 0; i < renders.size(); ++i)
    {
        measured.push_back (measure (renders[i]));
        const auto& m = measured.back();
        std::printf ("%3d %-24s %-10s trim %7.3f  loudness %7.2f LUFS  peak %.3f%s\n", (int)i + 1,
                     renders[i].name.toRawUTF8(), renders[i].kind, (double)bank.patches[i].trim, m.loudness,
                     (double)m.peak, m.finite ? "" : "  NOT FINITE");
        lowest = std::min (lowest, m.loudness);
        highest = std::max (highest, m.loudness);
        worstPeak = std::max (worstPeak, m.peak);
    }

    std::printf ("loudness %.2f .. %.2f LUFS (target %.1f), highest peak %.3f (knee %.2f)\n", lowest, highest,
                 VornRender::targetLoudness, (double)worstPeak, (double)VornRender::saturationKnee);
    return measured;
}

// The gain that brings the mean loudness (in LUFS) of these signals to the target. The gated
// measure is not quite proportional to the gain (the absolute gate lets more of a quiet tail take
// part in the relative gate), so the gain is refined a few times.
double gainToTarget (const std::vector<const std::vector<float>*>& signals)
{
    double gain = 1.0;

    for (int pass = 0; pass < 8; ++pass)
    {
        double sum = 0.0;

        for (const auto* s : signals)
        {
            std::vector<float> scaled (*s);

            for (auto& x : scaled)
                x = (float)(x * gain);

            sum += VornRender::loudness (scaled, VornRender::renderRate);
        }

        const double error = VornRender::targetLoudness - sum / (double)signals.size();

        if (!std::isfinite (error))
            return 1.0;

        gain *= std::pow (10.0, error / 20.0);

        if (std::abs (error) < 0.001)
            break;
    }

    return gain;
}

// The trims that bring each patch, and the copies together, to the target loudness.
std::vector<float> measuredTrims (const Vorn::Bank& bank, const std::vector<VornRender::Rendering>& renders)
{
    std::vector<std::vector<float>> linear;

    for (const auto& r : renders)
        linear.push_back (beforeSaturation (r.samples));

    const auto trimOf = [&bank] (size_t patch, double gain)
    { return juce::jlimit (VornRender::minTrim, VornRender::maxTrim, (float)(bank.patches[patch].trim * gain)); };

    std::vector<float> trims;
    const size_t copies = std::min (linear.size(), (size_t)firstCopy);

    for (size_t i = 0; i < copies; ++i)
        trims.push_back (trimOf (i, gainToTarget ({&linear[i]})));

    if (linear.size() > copies)
    {
        std::vector<const std::vector<float>*> family;

        for (size_t i = copies; i < linear.size(); ++i)
            family.push_back (&linear[i]);

        const float shared = trimOf (copies, gainToTarget (family));
        trims.resize (linear.size(), shared);
    }

    return trims;
}

bool writeOutputs (const std::vector<VornRender::Rendering>& renders, const std::vector<Measured>& measured,
                   const juce::File& folder)
{
    if (!folder.createDirectory())
        return false;

    for (size_t i = 0; i < renders.size(); ++i)
    {
        const auto name =
            juce::String::formatted ("%03d ", (int)i + 1) + juce::File::createLegalFileName (renders[i].name) + ".wav";

        if (!writeWav (renders[i].samples, folder.getChildFile (name)))
            return false;
    }

    return writeSheet (renders, measured, folder.getChildFile ("factory_sheet.png"));
}

} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    const juce::StringArray args (argv + 1, argc - 1);
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const bool writeTrims = args.size() == 4 && args[2] == "--trims";

    if (args.size() != 2 && !writeTrims)
        return fail ("usage: vorn_render_factory <source> <output folder> [--trims <assets folder>]");

    const auto sourceFile = cwd.getChildFile (args[0]);
    const auto outFolder = cwd.getChildFile (args[1]);
    auto source = sourceFile.loadFileAsString();
    Vorn::Bank bank;
    VornArt::FactoryTexts texts;

    if (!buildBank (source, bank, texts))
        return fail ("cannot make a bank of " + sourceFile.getFullPathName());

    std::vector<VornRender::Rendering> renders;
    auto measured = playAndReport (bank, renders);

    if (writeTrims)
    {
        source = withTrims (source, measuredTrims (bank, renders));

        if (!buildBank (source, bank, texts))
            return fail ("the source with trims makes no bank");

        const auto assets = cwd.getChildFile (args[3]);
        const auto write = [&assets] (const char* name, const juce::String& text)
        { return assets.getChildFile (name).replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()); };

        if (!sourceFile.replaceWithText (source, false, false, "\n") || !write ("factory.csv", texts.factoryCsv) ||
            !write ("trims_factory.txt", texts.trimsText))
            return fail ("cannot write the trims");

        std::printf ("\nwith the new trims:\n");
        measured = playAndReport (bank, renders);
    }

    if (!writeOutputs (renders, measured, outFolder))
        return fail ("cannot write into " + outFolder.getFullPathName());

    return 0;
}
