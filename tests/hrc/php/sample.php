<?php
declare(strict_types=1);

/**
 * Lists the words of a text with their counts.
 * @param string $text
 */
function countWords(string $text): array
{
    $counts = [];
    foreach (preg_split('/\s+/', trim($text)) as $word) {
        $counts[$word] = ($counts[$word] ?? 0) + 1;  // first time: 0
    }
    arsort($counts);
    return $counts;
}

final class Counter
{
    public function __construct(private string $namespace) {}
    public function key(): string { return $this->namespace . '/' . $this?->list; }
}

$title = "Word counts for {$_GET['name']} at " . date('H:i');
$limit = 0x10 + 1_000;
?>
<!DOCTYPE html>
<html>
<head><title><?= htmlspecialchars($title) ?></title></head>
<body>
  <table class="counts">
  <?php foreach (countWords($_POST['text'] ?? '') as $word => $n): ?>
    <tr><td><?= $word ?></td><td><?= $n ?></td></tr>
  <?php endforeach; ?>
  </table>
  <?php
  echo <<<EOT
  Shown: $limit rows, at most.
  EOT;
  # done
  ?>
</body>
</html>
