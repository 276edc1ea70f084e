// The headers of an archive's tar stream read as the archiver reads them: libarchive's listing,
// which the checks of an archive read, passes over some headers that GNU tar applies (a pax
// global header sets the size or the name of every entry after it), so the stream's own headers
// are read here, and an archive with a header the listing would not read as the archiver does is
// refused before anything is unpacked.
#pragma once

#include <string>

#include "exchange/Uimportcheck.h"

// Reads the archive's stream (uncompressed by libarchive's filters) as a tar reader does, header
// after header, skipping each entry's data, up to the end block or the stream's end. Refused
// (OtherHeader, the detail naming the header and where the stream holds it):
// - a pax global header, a header of a kind that no archiver writes for files, folders, links
//   and special files (GNU tar's volume labels, sparse files, dumps of folders ...), and a
//   header that is no tar header after a tar one;
// - a pax extended header that is not a list of whole records ("<length> <key>=<value>\n"),
//   one with a record that libarchive and GNU tar may apply otherwise (any key but path,
//   linkpath, size, the times, the owners, comment, charset and hdrcharset, and the SCHILY. and
//   LIBARCHIVE. keys of devices, inodes, links, flags, extended attributes and access lists),
//   or with a size that is no plain decimal number;
// - data after a header of a folder, a link or a special file (an entry of a regular file whose
//   name ends in "/" is a folder), which the two read past otherwise;
// - a stream that libarchive lists in another format than a tar while its first block is a tar
//   header, or as a tar while it is none (an archive of another format is not read further).
// A pax extended header or a long name larger than 1 MiB is refused too. `events` run every few
// megabytes read; `stop` ends the reading (Stopped).
TArchiveCheck CheckTarHeaders(const std::string& archive, TProcessEvents events,
                              const bool& stop = kNoStop);
