package example.stats

import scala.annotation.tailrec
import scala.collection.mutable

/** Running statistics over a stream of samples.
  *
  * @param name label used in reports
  */
final case class Stats(name: String, count: Long = 0L, mean: Double = 0.0, m2: Double = 0.0) {

  /* Welford's method. /* Nested comments are allowed. */ */
  def add(x: Double): Stats = {
    val n = count + 1
    val delta = x - mean
    val newMean = mean + delta / n
    copy(count = n, mean = newMean, m2 = m2 + delta * (x - newMean))
  }

  def variance: Double = if (count < 2) Double.NaN else m2 / (count - 1)

  override def toString: String =
    f"$name%-8s n=$count%d mean=$mean%.3f var=${variance}%.3f"
}

object Stats {
  val Limit = 1_000_000
  val Mask = 0xFFL
  val Tiny = 1.5e-10
  val Ratio = 0.25f
  private val separator = '\t'
  private val quote = '\''

  sealed trait Sample
  case class Value(x: Double) extends Sample
  case object Missing extends Sample

  @tailrec
  def collect(samples: List[Sample], acc: Stats): Stats = samples match {
    case Value(x) :: rest if !x.isNaN => collect(rest, acc.add(x))
    case _ :: rest                    => collect(rest, acc)
    case Nil                          => acc
  }

  def report(all: Seq[Stats]): String = {
    val lines = mutable.ListBuffer.empty[String]
    for (s <- all; if s.count > 0) yield lines += s"${s.name}$separator${s.count}"
    val header = """Name	Count
                   |"quoted" and \n kept""".stripMargin
    header + "\n" + lines.mkString("\n") + quote
  }

  def main(args: Array[String]): Unit = {
    val data = List(Value(1.0), Missing, Value(3.5))
    val stats = collect(data, Stats("demo"))
    println(report(Seq(stats)))
    println(raw"no \escapes here: $Limit")
    // TODO: read samples from a file
  }
}
