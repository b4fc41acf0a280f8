// The export family's texts are compiled in as Qt resources under ":/export/"; this library has
// no code of its own beyond them.
namespace calvenor::resources {
int exportResourcesVersion()
{
    return 1;
}
} // namespace calvenor::resources
