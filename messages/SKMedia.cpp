/*
 * Creates, completes and frees the media catalogue, whose lists and entries are all owned through
 * raw pointers.
 */
#include "SKMedia.h"

namespace Serak {

namespace {

// Takes the pointer by reference to null it, so a second pass over the same catalogue does
// nothing.
template <class Entry>
void FreeList(std::vector<Entry*>*& list)
{
    if (list == nullptr)
        return;
    for (Entry* entry : *list)
        delete entry;
    delete list;
    list = nullptr;
}

void FreeLists(_SKMediaInfo& media)
{
    FreeList(media.cards);
    FreeList(media.films);
    FreeList(media.ribbons);
    FreeList(media.laminates);
}

} // namespace

_SKMediaInfo::~_SKMediaInfo()
{
    FreeLists(*this);
}

_SKMediaInfo* GetSKMedia()
{
    // The parentheses matter: they zero the list pointers, which BuildSKMedia and the destructor
    // test.
    return new _SKMediaInfo();
}

void BuildSKMedia(_SKMediaInfo* media)
{
    if (media == nullptr)
        return;
    if (media->cards == nullptr)
        media->cards = new SKCardList();
    if (media->films == nullptr)
        media->films = new SKMediaEntryList();
    if (media->ribbons == nullptr)
        media->ribbons = new SKMediaEntryList();
    if (media->laminates == nullptr)
        media->laminates = new SKMediaEntryList();
}

void DestroySKMedia(_SKMediaInfo* media)
{
    if (media == nullptr)
        return;
    // The delete below runs the destructor, which then finds null lists.
    FreeLists(*media);
    delete media;
}

} // namespace Serak
