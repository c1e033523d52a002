/*
 * Converts dome tours to and from one line of text, where '-' separates tours, ':' a number from
 * its steps, ',' the steps and '.' the three numbers of a step. The numbers must not be negative,
 * because a minus sign would be read as the start of another tour. The changed flag is not
 * written, so parsed tours start with it false.
 */
#include "client/viewer/dome_tours.h"

#include "common/base/strings/string_list.h"
#include "common/base/text/text_conversions.h"

namespace {

// Every part between separators, empty ones included ("2:" is "2" and "", so tour 2 keeps its number).
std::vector<std::string> domeTourSplit(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t hit = text.find(separator); hit != std::string::npos; hit = text.find(separator, start)) {
        parts.push_back(text.substr(start, hit - start));
        start = hit + 1;
    }
    // The rest after the last separator is added even when empty, so the result has at least one
    // part.
    parts.push_back(text.substr(start));
    return parts;
}

}  // namespace

std::string domeToursToText(const std::vector<DomeTour>& tours)
{
    std::string text;
    for (size_t t = 0; t < tours.size(); ++t) {
        text += kova::format("%d:", tours[t].number);
        const std::vector<DomeTourStep>& steps = tours[t].steps;
        for (size_t s = 0; s < steps.size(); ++s) {
            if (s > 0) {
                text += ',';
            }
            text += kova::format("%d.%d.%d", steps[s].preset, steps[s].speed, steps[s].dwell);
        }
        if (t + 1 < tours.size()) {
            text += '-';
        }
    }
    return text;
}

void domeToursFromText(std::vector<DomeTour>& tours, const std::string& text)
{
    tours.clear();
    kova::StringList pieces;
    pieces.setDelimitedText(text, "-");
    for (const std::string& piece : pieces.lines) {
        DomeTour tour;
        const std::vector<std::string> parts = domeTourSplit(piece, ':');
        if (parts.size() >= 2) {
            tour.number = int(kova::strToUIntDef(parts[0], 0));
            for (const std::string& stepPiece : domeTourSplit(parts[1], ',')) {
                const std::vector<std::string> fields = domeTourSplit(stepPiece, '.');
                // For "2:" the step text is empty and splits into one empty field, so the tour
                // gets no step.
                if (fields.size() >= 3) {
                    tour.steps.push_back({int(kova::strToUIntDef(fields[0], 0)), int(kova::strToUIntDef(fields[1], 0)),
                                          int(kova::strToUIntDef(fields[2], 0))});
                }
            }
        }
        // A piece without ':' is still added, as tour 0 without steps.
        tours.push_back(std::move(tour));
    }
}
