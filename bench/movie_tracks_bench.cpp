// movie_tracks_bench: what a click on a video costs to tell whether the movie holds a picture
// (MovieTracks, on the interface thread): a movie whose movie box is made of many small track
// boxes, as large as asked: sound tracks (trak > mdia > hdlr "soun", 45 bytes), or empty track
// boxes (8 bytes). Prints the time of the decision, what it decided, how many track boxes and
// bytes it read, and the peak memory of the process.
//   movie_tracks_bench [movie box MiB] [sound|empty]      (default 64 sound)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchMeasure.h"
#include "MovieTracks.h"
#include "TempDir.h"

namespace {

void Put32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((v >> shift) & 0xFF));
}

std::string Box(const char* type, const std::string& body) {
    std::string box;
    Put32(box, uint32_t(8 + body.size()));
    box.append(type, 4);
    return box + body;
}

// trak > mdia > hdlr of a sound track: version and flags, pre-defined, then "soun".
std::string SoundTrack() {
    std::string hdlr(8, '\0');
    hdlr += "soun";
    hdlr.append(12, '\0');
    return Box("trak", Box("mdia", Box("hdlr", hdlr)));
}

const char* KindName(MovieTracks::Kind kind) {
    switch (kind) {
    case MovieTracks::Kind::Picture: return "picture";
    case MovieTracks::Kind::NoPicture: return "no picture";
    case MovieTracks::Kind::Unknown: return "unknown";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    const uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 64;
    TempDir dir("movie-tracks-bench");
    const std::filesystem::path path = dir.Path() / "movie.mp4";
    const bool empty = argc > 2 && std::string(argv[2]) == "empty";
    const std::string track = empty ? Box("trak", {}) : SoundTrack();
    const uint64_t tracks = (mib << 20) / track.size() - 1;
    {
        std::ofstream out(path, std::ios::binary);
        std::string ftyp = "isom";
        ftyp.append(4, '\0');
        out << Box("ftyp", ftyp + "isommp42");
        std::string head;
        Put32(head, uint32_t(8 + tracks * track.size()));
        out << head << "moov";
        for (uint64_t i = 0; i < tracks; ++i) out << track;
    }
    bench::ResetPeakRss();
    MovieTracks::Reading reading;
    const BackupFilePath movie{path, dir.Path()};
    const double seconds = bench::Timed([&] { reading = MovieTracks::Read(movie); });
    std::printf("movie box of %llu %s track boxes (%llu MiB)\n", (unsigned long long)tracks, empty ? "empty" : "sound",
                (unsigned long long)mib);
    std::printf("decision: %s in %.3f ms, %zu track boxes and %llu bytes read\n", KindName(reading.kind),
                seconds * 1000, reading.tracks, (unsigned long long)reading.bytes);
    std::printf("peak memory: %ld MiB\n", bench::PeakRssMb());
    return 0;
}
