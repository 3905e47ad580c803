#pragma once
// Small flight texts for the tests: an 80-character header with fields set at their offsets, then
// data lines each followed by CR LF and two filler characters.
#include <string>
#include <string_view>

namespace dz::test {

class FlightText {
public:
    FlightText() : header_(80, ' ')
    {
        set(0, "@KV");
        set(5, "04D2");         // instrument number 1234
        set(9, "25");           // version 2.05
        set(15, "260612");      // year, month, day
        set(21, "1203");        // take-off time
        set(25, "1345");        // landing time
        set(31, "HOCHFELLN  "); // take-off site, 11 characters
        set(46, "0320");        // take-off altitude 800
        set(50, "0100");        // landing altitude 256
        set(54, "02BC");        // maximum altitude 700
        set(58, "0190");        // altitude gain 400
        set(66, "23");          // climb 3.5 m/s
        set(68, "0F");          // sink 1.5 m/s
        set(74, "01F4");        // distance 50 km
    }

    FlightText& set(size_t offset, std::string_view field)
    {
        header_.replace(offset, field.size(), field);
        return *this;
    }

    // A 30-character sample line: latitude, longitude (6 hex digits each), altitude (4), D and E.
    FlightText& sample(std::string_view lat, std::string_view lon, std::string_view alt = "0320",
                       std::string_view d = "00", std::string_view e = "00")
    {
        return line(std::string(lat) + std::string(lon) + std::string(alt) + "9999" +
                    std::string(d) + std::string(e) + "000000");
    }

    FlightText& timeMark(std::string_view hhmm = "1204")
    {
        return line(std::string(hhmm) + "0000000000");
    }

    // Any line, followed by CR LF and the two characters the scan skips.
    FlightText& line(std::string_view text)
    {
        body_ += text;
        body_ += "\r\n..";
        return *this;
    }

    // A line of another length: only CR LF follow it, as only those are skipped after it.
    FlightText& otherLine(std::string_view text)
    {
        body_ += text;
        body_ += "\r\n";
        return *this;
    }

    std::string str() const { return header_ + body_ + "@EOF\r\n"; }

private:
    std::string header_;
    std::string body_;
};

} // namespace dz::test
