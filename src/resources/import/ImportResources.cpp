// The import texts live in the Qt resource ":/import/strings.txt", compiled into this target.
namespace calvenor::resources {
// Keeps the target from being empty; the resource registers itself.
int importResourcesVersion()
{
    return 1;
}
} // namespace calvenor::resources
